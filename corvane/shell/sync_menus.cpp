/*
 * Builds the run-time menus whose items start sync runs, and paints the small icons they use.
 * ClearRunMenu empties a menu, and FillSyncMenu or FillFolderMenu then appends to it; neither
 * clears first, so filling twice in a row doubles the entries. Their items come from addRunItem,
 * which binds a RunCommand to the action and hands it to the caller's RunHandler when triggered.
 * MenuPicture translates menu numbers into the numbers that ShellPicture draws.
 */
#include "corvane/shell/sync_menus.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "corvane/shared/translation.h"

namespace {

struct Picture {
    QColor colour;
    QChar letter;
};

// Tree and menu numbers for the same kind of sync share a case, such as 5 and 9; an unlisted
// number gives a grey square without a letter.
Picture pictureOf(int number) {
    switch (number) {
        case 1:
            return {QColor(90, 90, 90), u'D'};
        case 2:
        case 3:
            return {QColor(200, 150, 40), u'G'};
        case 4:
            return {QColor(110, 80, 160), u'F'};
        case 5:
        case 9:
            return {QColor(0, 0, 255), u'S'};
        case 6:
        case 10:
            return {QColor(221, 48, 4), u'E'};
        case 7:
        case 14:
            return {QColor(0, 128, 0), u'Z'};
        default:
            return {QColor(150, 150, 150), u' '};
    }
}

QAction* addRunItem(QMenu& menu, const QString& key, const QString& caption,
                    const RunCommand& command, const RunHandler& run, QAction* before = nullptr) {
    // The menu is the action's parent, which is how ClearRunMenu later finds the item among the
    // menu's children.
    auto* action = new QAction(caption, &menu);
    action->setObjectName(key);
    if (before != nullptr) {
        menu.insertAction(before, action);
    } else {
        menu.addAction(action);
    }
    // Both captures are copies, since the command passed in is a temporary that is gone long
    // before a click. With the action as context, the connection ends when the action is deleted.
    QObject::connect(action, &QAction::triggered, action, [run, command] { run(command); });
    return action;
}

QString frmmainText(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"), key, italian);
}

}  // namespace

QIcon ShellPicture(int number) {
    const Picture picture = pictureOf(number);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Number 3 has the colour and letter of 2, so the lighter shade is what tells them apart.
    painter.setBrush(number == 3 ? picture.colour.lighter(140) : picture.colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(picture.letter));
    return QIcon(pixmap);
}

// Passing menu number 1 straight to ShellPicture would draw the tree's root; here 1 becomes 2, 2
// becomes 4, and 9, 10 or 14 go through unchanged.
QIcon MenuPicture(int number) {
    switch (number) {
        case 1:
            return ShellPicture(2);
        case 2:
            return ShellPicture(4);
        default:
            return ShellPicture(number);
    }
}

void ClearRunMenu(QMenu& menu) {
    // Taken out of the menu's ownership first, so that clear() deletes none of them now.
    const QObjectList children = menu.children();
    // The loop runs over a copy of the child list, because setParent takes entries out of the
    // menu's own list.
    for (QObject* child : children) {
        if (child == menu.menuAction()) {
            continue;  // the menu's own entry in its parent
        }
        if (qobject_cast<QAction*>(child) != nullptr || qobject_cast<QMenu*>(child) != nullptr) {
            // QObject's setParent is not virtual and QWidget has its own, so a sub-menu has to be
            // detached through its widget type.
            if (auto* sub = qobject_cast<QMenu*>(child)) {
                sub->setParent(nullptr);
            } else {
                child->setParent(nullptr);
            }
            child->deleteLater();
        }
    }
    menu.clear();
    // A menu once opened while empty was shown at no size, and Qt marks such a window as
    // outside the screen's range; the mark outlives the hidden menu, and a later opening
    // with items would map no window at all. What the menu holds now decides its size.
    if (!menu.isVisible()) {
        menu.setAttribute(Qt::WA_OutsideWSRange, false);
    }
}

void FillSyncMenu(QMenu& menu, const QList<MenuSync>& syncs, bool zk, const RunHandler& run) {
    if (syncs.isEmpty()) {
        return;
    }
    const QString groupPrefix = zk ? QStringLiteral("kZKGruppi") : QStringLiteral("kGruppi");
    const QString sourcePrefix = zk ? QStringLiteral("kZKFonti") : QStringLiteral("kFonti");
    const QString allOfSourcePrefix =
        zk ? QStringLiteral("kZIDuruTables") : QStringLiteral("kSyncTables");
    const QString syncPrefix = zk ? QStringLiteral("kZIDuru") : QStringLiteral("kSync");
    const QString allOfSource =
        frmmainText(QStringLiteral("strAllTablesFonte"), QStringLiteral("Tutti queste tabelle"));
    QMenu* group = nullptr;
    QMenu* source = nullptr;
    QString groupName;
    QString sourceName;
    for (const MenuSync& sync : syncs) {
        // A sub-menu is opened only when the name differs from the previous sync's, so syncs of
        // one group, and within it of one source, must arrive next to each other: groups A, a, B
        // give two sub-menus, but A, B, A would give three.
        if (group == nullptr || sync.group.compare(groupName, Qt::CaseInsensitive) != 0) {
            group = menu.addMenu(MenuPicture(1), sync.group);
            group->setObjectName(groupPrefix + sync.group);
            groupName = sync.group;
            // Forces a new source sub-menu even if this group starts with the source the previous
            // group ended with.
            source = nullptr;
        }
        if (source == nullptr || sync.source.compare(sourceName, Qt::CaseInsensitive) != 0) {
            source = group->addMenu(MenuPicture(2), sync.source);
            source->setObjectName(sourcePrefix + sync.source);
            sourceName = sync.source;
            addRunItem(*source, allOfSourcePrefix + sync.source, allOfSource,
                       {zk ? RunKind::SourceZkSyncs : RunKind::SourceSyncs, sync.source, 0}, run);
        }
        QAction* item =
            addRunItem(*source, syncPrefix + sync.name, sync.name + LastRunSuffix(sync.lastDate),
                       {zk ? RunKind::ZkSync : RunKind::Sync, sync.name, sync.picture}, run);
        item->setIcon(MenuPicture(sync.picture));
    }
    addRunItem(menu, zk ? QStringLiteral("kZKGruppiTables") : QStringLiteral("kGruppiTables"),
               frmmainText(QStringLiteral("stralltables"), QStringLiteral("&Tutte le tabelle")),
               {zk ? RunKind::AllZkSyncs : RunKind::AllSyncs, QString(), 0}, run);
}

void FillFolderMenu(QMenu& menu, const QList<QPair<QString, QVariant>>& runs,
                    const RunHandler& run) {
    for (const auto& [name, lastDate] : runs) {
        addRunItem(menu, QStringLiteral("kCart") + name, FolderRunCaption(name, lastDate),
                   {RunKind::FolderSync, name, 0}, run);
    }
}
