/*
 * Measures the cost of calling a small VBScript function from C++, with the values passing through
 * callbacks. Parsing and the binding of the two collections happen before the loop, so the
 * measured time covers filling the source row and the call itself. The script reads the source
 * array and writes the destination variant through the context, and the value left by the last row
 * is checked once the loop ends.
 */
#include <benchmark/benchmark.h>

#include <QString>
#include <QVariant>
#include <array>

#include "platform/vbscript/script.h"

// A scripted column as the transfer engine runs it: one parsed script, Main called once a
// row, reading two source columns and setting one destination column.
namespace {

using platform::vbscript::Context;
using platform::vbscript::Script;
using platform::vbscript::ScriptError;

void BM_ScriptedColumnPerRow(benchmark::State& state) {
    ScriptError error;
    auto script = Script::parse(
        QStringLiteral("Function Main()\n"
                       "  DTSDestination(\"FullName\") = DTSSource(\"FirstName\") & \" \" & "
                       "DTSSource(\"LastName\")\n"
                       "  Main = DTSTransformStat_OK\n"
                       "End Function\n"),
        error);
    // Without a script there is nothing to call, so the function must return here as well as mark
    // the benchmark skipped.
    if (!script) {
        state.SkipWithError("the script does not parse");
        return;
    }
    // The row the engine would hand over: columns found by name once, read by position.
    std::array<QVariant, 2> source;
    // The callbacks hold source and destination by reference, so both must live as long as the
    // context is used.
    QVariant destination;
    Context context;
    context.setCollection(QStringLiteral("DTSSource"), [&](const QVariant& key, QVariant& value,
                                                           QString&) {
        // Any name but FirstName, whatever its case, reads position 1; that suffices because the
        // script asks for just two names.
        value = source[key.toString().compare(QLatin1String("FirstName"), Qt::CaseInsensitive) == 0
                           ? 0
                           : 1];
        return true;
    });
    // The first callback serves reads and the second assignments. Both ignore the key, as the
    // script has a single destination column.
    context.setCollection(
        QStringLiteral("DTSDestination"),
        [&](const QVariant&, QVariant& value, QString&) {
            value = destination;
            return true;
        },
        [&](const QVariant&, const QVariant& value, QString&) {
            destination = value;
            return true;
        });
    const QString main = QStringLiteral("Main");
    int64_t row = 0;
    for (auto _ : state) {
        // A new first name for each row lets the final check tell the last row's result from an
        // earlier one.
        source[0] = QStringLiteral("Name%1").arg(row);
        source[1] = QStringLiteral("Surname");
        const QVariant status = script->call(main, context, error);
        benchmark::DoNotOptimize(status);
        ++row;
    }
    // The counter already stands one past the last row: after 1000 iterations it is 1000 and the
    // expected text is "Name999 Surname".
    if (error.isSet() || destination.toString() != QStringLiteral("Name%1 Surname").arg(row - 1)) {
        state.SkipWithError("the script did not set the column");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptedColumnPerRow);

}  // namespace

BENCHMARK_MAIN();
