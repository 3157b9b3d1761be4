#pragma once

// What the pages of the web-product sync wizard share: how its texts are looked up, how its
// controls are made, and which web table a sync feeds.

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QString>
#include <QTableWidget>
#include <QWidget>

#include "corvane/model/specifica.h"
#include "corvane/shared/translation.h"

namespace zk_wizard {

inline QString Text(const char* form, const char* key, const char* italian) {
    return TranslateString(QString::fromLatin1(form), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

inline QString Caption(const char* form, const char* object, const char* italian) {
    return TranslateString(QString::fromLatin1(form), QString::fromLatin1(object),
                           QStringLiteral("1"), QString::fromUtf8(italian));
}

template <typename T>
T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A grid of three columns; their names are captions (see translateCaptions).
inline QTableWidget* Grid(QWidget* parent, const char* name) {
    auto* grid = Named<QTableWidget>(parent, name);
    grid->setColumnCount(3);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// The bold word over one side of the sync: the source or the destination of its rows.
inline QLabel* SideLabel(QWidget* parent, const char* name) {
    auto* label = Named<QLabel>(parent, name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The steps of making a web-product sync, the same on every page that shows them; the
// texts are captions (see translateCaptions). The fifth step has no text in this wizard.
inline QGroupBox* StepsFrame(QWidget* parent) {
    auto* frame = Named<QGroupBox>(parent, "Frame1");
    auto* layout = new QGridLayout(frame);
    auto* steps = Named<QLabel>(frame, "lblSteps");
    steps->setWordWrap(true);
    layout->addWidget(steps, 0, 0, 1, 2);
    for (int i = 1; i <= 5; ++i) {
        auto* step = new QLabel(frame);
        step->setObjectName(QStringLiteral("lblStep%1").arg(i));
        step->setWordWrap(true);
        if (i < 5) {
            auto* number = new QLabel(QStringLiteral("%1.").arg(i), frame);
            number->setAlignment(Qt::AlignTop | Qt::AlignRight);
            layout->addWidget(number, i, 0);
        }
        layout->addWidget(step, i, 1);
    }
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);
    frame->setFixedWidth(260);
    return frame;
}

inline QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The web product's table a sync feeds: the one its local name stands for, or its own name.
inline QString ZkWebTable(const Specifica& sync) {
    return sync.AliasSync().trimmed().isEmpty() ? sync.ID_Specifica() : sync.AliasSync();
}

inline bool IsContactsTable(const Specifica& sync) {
    return ZkWebTable(sync).compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) == 0;
}

}  // namespace zk_wizard
