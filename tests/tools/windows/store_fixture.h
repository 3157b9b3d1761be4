#pragma once

#include <QStringList>

#include "corvane/tools/store_move.h"
#include "tests/tools/windows/recording_store.h"
#include "tests/tools/windows/tools_fixture.h"

// A configuration database whose syncs are about to move to the store, the recorded store,
// and the local table "Ordini Web": key (Codice, Riga), its columns in no particular order,
// a column of raw bytes the store leaves out, and three rows with accents, quotes, tabs,
// line breaks, Nulls, dates with and without a time of day, decimals and Booleans.
class StoreMoveFixture : public ToolsWindows {
  protected:
    void createOrdiniWeb(const QString& name = QStringLiteral("Ordini Web")) {
        const QString columns = QStringLiteral(
            "SyncStatus text(1) not null, Riga long not null, Codice text(20) not null, Cod "
            "text(10), Data datetime, prezzo double, Importo currency, Evaso bit, Nota memo, Foto "
            "longbinary");
        exec(QStringLiteral("Create table [%1] (%2, constraint PRIMARIA primary key (Codice, "
                            "Riga))")
                 .arg(name, columns));
        exec(QStringLiteral("Create table [Sync_%1] (SyncDove text(3) not null, %2, constraint "
                            "PRIMARIA primary key (SyncDove, Codice, Riga))")
                 .arg(name, columns));
        const QString insert = QStringLiteral("Insert into [%1] values ").arg(name);
        exec(insert + QString::fromUtf8("('N', 1, 'A''1', 'A', '2024-03-05 00:00:00', 1234.5, "
                                        "10.25, 1, 'àè \"x\"' || char(9) || 'tab' || char(13) || "
                                        "char(10) || 'riga', X'00')"));
        exec(insert +
             QStringLiteral("('S', 2, 'B', Null, '2024-03-05 10:20:30', Null, Null, 0, Null, "
                            "Null)"));
        exec(insert +
             QString::fromUtf8("('N', 3, 'C€', 'x', Null, -0.5, 0, Null, 'l''€ è caro', Null)"));
        exec(QStringLiteral("Insert into [Sync_%1] (SyncDove, SyncStatus, Riga, Codice) values "
                            "('WEB', 'N', 9, 'Z')")
                 .arg(name));
    }

    // Every line of the bulk file of "Ordini Web", in the store's column order (Cod, Codice,
    // Data, Evaso, Importo, Nota, prezzo, Riga) and in Windows-1252.
    static QByteArray ordiniWebBulkFile() {
        return QByteArray(
            "N~a.#%A~a.#%A'1~a.#%2024-03-05~a.#%-1~a.#%10.25~a.#%\xE0\xE8 \"x\"\ttab"
            "\r\nriga~a.#%1234.5~a.#%1#$@\r\n"
            "S~a.#%~a.#%B~a.#%2024-03-05T10:20:30~a.#%0~a.#%~a.#%~a.#%~a.#%2#$@\r\n"
            "N~a.#%x~a.#%C\x80~a.#%~a.#%~a.#%0~a.#%l'\x80 \xE8 caro~a.#%-0.5~a.#%3#$@"
            "\r\n");
    }

    // A list as the failure shows it: one entry a line.
    static std::string lines(const QStringList& list) {
        return list.join(QLatin1Char('\n')).toStdString();
    }

    QStringList prompts() const {
        QStringList shown;
        for (const auto& message : ui.messages) {
            shown << message.prompt;
        }
        return shown;
    }

    RecordingStore store;
};

// What a move shows, recorded.
class RecordingMoveView : public corvane::tools::StoreMoveView {
  public:
    void showProgressText(const QString& text) override { texts << text; }
    void hideRowBar() override { barShown = false; }
    void showRowBar(int maximum) override {
        barShown = true;
        barMaximum = maximum;
    }
    void setRowBarValue(int value) override { barValues << value; }

    QStringList texts;
    bool barShown = false;
    int barMaximum = -1;
    QList<int> barValues;
};
