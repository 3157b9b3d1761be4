#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "corvane/transfer/script_transformation.h"
#include "platform/dts/global_variables.h"

// The script step of a profile's copy as the pump runs it: the profile's whole script for
// every row of a ten-column table, nine columns copied by the script and one computed by a
// transformation function (as the bench of the transfer run composes it).
namespace {

using platform::dts::GlobalVariables;
using platform::dts::PumpRow;
using platform::dts::TransformStatus;

const QStringList kColumns = {"id", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "etichetta"};

QString ProfileScript() {
    const QString crlf = QStringLiteral("\r\n");
    QString main =
        QStringLiteral("Function Main()") + crlf + QStringLiteral("\t Call etichetta()") + crlf;
    for (qsizetype i = 0; i + 1 < kColumns.size(); ++i) {
        main +=
            QStringLiteral("DTSDestination(\"%1\") = DTSSource(\"%1\")").arg(kColumns[i]) + crlf;
    }
    return main + QStringLiteral("Main = DTSTransformStat_OK") + crlf +
           QStringLiteral("End Function") + crlf + crlf +
           QStringLiteral(
               "Function etichetta()\n  DTSDestination(\"etichetta\") = "
               "UCase(DTSSource(\"c1\")) & \"-\" & DTSSource(\"c5\")\nEnd Function") +
           crlf;
}

// Rows of the shape the bench of the transfer run stores, with the kinds SQLite's driver
// reads them in (whole numbers as qlonglong), made before the clock starts.
std::vector<std::vector<QVariant>> Rows(int count) {
    std::vector<std::vector<QVariant>> rows;
    for (qlonglong i = 1; i <= count; ++i) {
        rows.push_back({i, QStringLiteral("Articolo %1").arg(i),
                        QStringLiteral("Però è così %1").arg(i % 97), i * 1.25, i / 3.0, i % 1000,
                        QStringLiteral("2026-01-%1 10:00:00").arg(1 + i % 28, 2, 10, QChar('0')),
                        QStringLiteral("x"), i % 7,
                        QStringLiteral("ARTICOLO %1-%2").arg(i).arg(i % 1000)});
    }
    return rows;
}

void BM_ProfileScriptPerRow(benchmark::State& state) {
    ScriptTransformation script;
    script.Name = QStringLiteral("Script");
    script.Text = ProfileScript();
    script.KeyColumns << QStringLiteral("id");
    std::vector<int> positions;
    for (qsizetype i = 0; i < kColumns.size(); ++i) {
        const int ordinal = static_cast<int>(i) + 1;
        script.SourceColumns.AddColumn(kColumns[i], ordinal);
        script.DestinationColumns.AddColumn(kColumns[i], ordinal);
        positions.push_back(static_cast<int>(i));
    }
    QString error;
    if (!script.Prepare(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const std::vector<std::vector<QVariant>> rows = Rows(1000);
    const GlobalVariables globals;
    std::vector<QVariant> out(kColumns.size());
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<QVariant>& in = rows[next];
        next = (next + 1) % rows.size();
        std::fill(out.begin(), out.end(), QVariant());  // as the pump clears it for each row
        PumpRow row(in, out, positions, positions, script.SourceColumns, script.DestinationColumns,
                    globals);
        if (script.Transform(row, &error) != TransformStatus::Ok) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    const size_t last = (next + rows.size() - 1) % rows.size() + 1;  // the last row's id
    if (out[9].toString() != QStringLiteral("ARTICOLO %1-%2").arg(last).arg(last % 1000)) {
        state.SkipWithError("the script did not set the computed column");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProfileScriptPerRow);

}  // namespace

BENCHMARK_MAIN();
