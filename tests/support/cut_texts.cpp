#include "tests/support/cut_texts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace {

QString nameOf(const QWidget& widget) {
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                         : widget.objectName();
}

QString entry(const QWidget& widget, const QString& text) {
    return nameOf(widget) + QStringLiteral(" \"") + text + u'"';
}

// A caption as drawn: without its access-key marks.
QString shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

int textWidth(const QWidget& widget, const QString& text) {
    int widest = 0;
    for (const QString& line : shown(text).split(u'\n')) {
        widest = std::max(widest, widget.fontMetrics().horizontalAdvance(line));
    }
    return widest;
}

// True inside a scrolled area: there the window does not have to show everything at once.
bool scrolled(const QWidget& widget, const QWidget& window) {
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
         parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr) {
            return true;
        }
    }
    return false;
}

// True when part of the widget lies outside the window or outside its parent.
bool clipped(const QWidget& widget, const QWidget& window) {
    if (scrolled(widget, window)) {
        return false;
    }
    const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    const QWidget* parent = widget.parentWidget();
    return !window.rect().contains(inWindow) ||
           (parent != nullptr && !parent->rect().contains(widget.geometry()));
}

bool labelCut(const QLabel& label) {
    const QString text = label.text();
    if (Qt::mightBeRichText(text) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setHtml(text);
        if (!label.wordWrap()) {
            return document.idealWidth() > label.contentsRect().width() + 1;
        }
        document.setTextWidth(label.contentsRect().width());
        return document.size().height() > label.contentsRect().height() + 1;
    }
    if (label.wordWrap()) {
        return label.heightForWidth(label.width()) > label.height();
    }
    return textWidth(label, text) > label.contentsRect().width() - 2 * label.margin() -
                                        2 * label.indent() * (label.indent() > 0);
}

// The width the button's text needs: the text, its icon, and the frame or the indicator the
// style draws beside it (not the style's smallest width of a push button, which short texts
// do not need).
bool buttonCut(const QAbstractButton& button) {
    if (const auto* tool = qobject_cast<const QToolButton*>(&button);
        tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        return false;
    }
    const QStyle& style = *button.style();
    int needed = textWidth(button, button.text());
    if (!button.icon().isNull()) {
        needed += button.iconSize().width() + 4;
    }
    if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        needed += style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button) +
                  style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &button);
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        needed += style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &button) +
                  style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &button);
    } else {
        needed += style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                  2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    }
    return needed > button.width() || button.height() < button.fontMetrics().height();
}

bool groupTitleCut(const QGroupBox& group) {
    // Title, the space the style leaves before it, and a check box when there is one.
    int needed = textWidth(group, group.title()) + 2 * group.fontMetrics().averageCharWidth();
    if (group.isCheckable()) {
        needed += group.style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                  group.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    }
    return needed > group.width();
}

void tabsCut(const QTabBar& bar, QStringList& cut) {
    for (int i = 0; i < bar.count(); ++i) {
        const QRect tab = bar.tabRect(i);
        const QString text = bar.tabText(i);
        if (!bar.isTabVisible(i) || text.isEmpty()) {
            continue;
        }
        if (!bar.rect().contains(tab) || textWidth(bar, text) > tab.width()) {
            cut << entry(bar, text);
        }
    }
}

void headerCut(const QHeaderView& header, QStringList& cut) {
    if (header.orientation() != Qt::Horizontal || header.model() == nullptr) {
        return;
    }
    const int margin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin);
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section)) {
            continue;
        }
        const QString text =
            header.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            continue;
        }
        if (textWidth(header, text) + margin > header.sectionSize(section)) {
            cut << entry(header, text);
        }
    }
}

// A tree's items elide what their column cannot hold: the widest visible item of a column
// must fit it.
void treeItemsCut(const QTreeView& tree, QStringList& cut) {
    // A view of the disk shows whatever names the machine holds (a clone under /tmp sits
    // beside other programs' long folder names): they are the user's data, not the window's
    // texts, and the view scrolls to them.
    if (tree.model() == nullptr || tree.header() == nullptr ||
        qobject_cast<const QFileSystemModel*>(tree.model()) != nullptr) {
        return;
    }
    for (int column = 0; column < tree.model()->columnCount(); ++column) {
        if (tree.isColumnHidden(column)) {
            continue;
        }
        for (QModelIndex index = tree.model()->index(0, column); index.isValid();
             index = tree.indexBelow(index)) {
            const QRect rect = tree.visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.isEmpty() && rect.isValid() &&
                rect.left() + tree.sizeHintForIndex(index).width() >
                    std::min(rect.right() + 1, tree.viewport()->width())) {
                cut << entry(tree, text);
            }
        }
    }
}

// Two shown controls of one parent that share pixels: the later one hides part of the
// earlier (a grid over another grid's names). A scrolled area places its parts as it likes,
// and a tab widget lays its page's frame under its tabs.
void siblingsOverlap(const QWidget& widget, const QWidget& window, QStringList& cut) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr || widget.isWindow() || scrolled(widget, window) ||
        qobject_cast<const QTabWidget*>(parent) != nullptr) {
        return;
    }
    bool after = false;
    for (const QObject* child : parent->children()) {
        if (child == &widget) {
            after = true;
            continue;
        }
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (!after || sibling == nullptr || sibling->isWindow() || !sibling->isVisibleTo(&window)) {
            continue;
        }
        // Frames placed edge to edge may share their border line: that hides nothing.
        const QRect shared = widget.geometry().intersected(sibling->geometry());
        if (shared.width() > 2 && shared.height() > 2) {
            cut << entry(widget, QStringLiteral("overlaps %1 by %2x%3 px")
                                     .arg(nameOf(*sibling))
                                     .arg(shared.width())
                                     .arg(shared.height()));
        }
    }
}

}  // namespace

QStringList CutTexts(QWidget& window) {
    QStringList cut;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) {
            continue;
        }
        siblingsOverlap(*widget, window, cut);
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->text().trimmed().isEmpty() &&
                (labelCut(*label) || clipped(*label, window))) {
                cut << entry(*label, label->text());
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (!button->text().trimmed().isEmpty() &&
                (buttonCut(*button) || clipped(*button, window))) {
                cut << entry(*button, button->text());
            }
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            if (!group->title().trimmed().isEmpty() && groupTitleCut(*group)) {
                cut << entry(*group, group->title());
            }
        } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
            tabsCut(*bar, cut);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            headerCut(*header, cut);
        } else if (const auto* tree = qobject_cast<const QTreeView*>(widget)) {
            treeItemsCut(*tree, cut);
        }
    }
    return cut;
}
