/*
 * Drives scripts against a host collection that offers, beside its keyed reader and writer, a
 * lookup from name to place and access by place. PlacedRow::context builds that collection over
 * the row's own vectors, Parse turns text into a Script, and Call runs Main and renders its result
 * or error as one string to compare. The callbacks hold a pointer to the row, so the row must
 * outlive its Context, and tests change its vectors between calls to see what the script keeps.
 * Reads come from one vector and writes land in another, so an assignment does not change what a
 * later read gives.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <vector>

#include "platform/vbscript/script.h"

// A host collection whose items a script finds once where it names them and then uses by
// place: what was found must hold only for the host and the items it was found in.
namespace {

using platform::vbscript::Context;
using platform::vbscript::Script;
using platform::vbscript::ScriptError;

// A row of named columns: read by name or by ordinal (from 1), or by place once found.
struct PlacedRow {
    // A column's place is its index here, and values and written are indexed by the same number.
    // Neither vector is bounds checked, so each must reach as far as the places a script reads or
    // writes.
    QStringList names;
    std::vector<QVariant> values;
    std::vector<QVariant> written;
    // Counts calls of items.find only; the keyed reader and writer go to place directly and leave
    // it alone.
    int finds = 0;

    // Gives an index from 0, or -1 for an unknown name or an ordinal out of range. With three
    // names, ordinal 3 gives 2, while 0 and 4 give -1. The text "2" is looked up as a name, not as
    // an ordinal.
    int place(const QVariant& key) const {
        if (key.typeId() == QMetaType::QString) {
            return static_cast<int>(names.indexOf(key.toString()));
        }
        const int ordinal = key.toInt();
        return ordinal >= 1 && ordinal <= names.size() ? ordinal - 1 : -1;
    }

    Context context() {
        Context c;
        Context::Items items;
        // A miss answers -1. There is no error parameter here, so the words for a missing column
        // come from the keyed reader or writer.
        items.find = [this](const QString& name) {
            ++finds;
            return place(name);
        };
        // Without the explicit return type the lambda would deduce QVariant by value and hand out
        // a copy instead of the element itself.
        items.read = [this](int at) -> const QVariant& { return values[static_cast<size_t>(at)]; };
        items.write = [this](int at, QVariant value) {
            written[static_cast<size_t>(at)] = std::move(value);
        };
        // Names match exactly here: letter case is the host's to decide, not the script's.
        const auto read = [this](const QVariant& key, QVariant& value, QString& error) {
            const int at = place(key);
            if (at < 0) {
                error = QStringLiteral("No column ") + key.toString();
                return false;
            }
            value = values[static_cast<size_t>(at)];
            return true;
        };
        const auto write = [this](const QVariant& key, const QVariant& value, QString& error) {
            const int at = place(key);
            if (at < 0) {
                error = QStringLiteral("No column ") + key.toString();
                return false;
            }
            written[static_cast<size_t>(at)] = value;
            return true;
        };
        c.setCollection(QStringLiteral("Row"), read, write, items);
        return c;
    }
};

// An Empty or Null result becomes an empty string through toString, so a test that expects ""
// still tells success from "error N L:C message".
QString Call(Script& script, Context& context) {
    ScriptError error;
    const QVariant result = script.call(QStringLiteral("Main"), context, error);
    return error.isSet() ? QStringLiteral("error %1 %2:%3 %4")
                               .arg(error.number)
                               .arg(error.line)
                               .arg(error.column)
                               .arg(error.message)
                         : result.toString();
}

// A failure is only recorded here, because ASSERT cannot be used in a function that returns a
// value. The caller must check the optional before using it.
std::optional<Script> Parse(const char* text) {
    ScriptError error;
    auto script = Script::parse(QString::fromUtf8(text), error);
    EXPECT_TRUE(script) << error.message.toStdString();
    return script;
}

// The script writes four names: c, a and b in the first statement and a again in the second. Five
// calls must give 4 finds, not 20.
TEST(ScriptHostItems, NamesAreFoundOnceAndHoldForEveryCall) {
    auto script = Parse(
        "Function Main()\n  Row(\"c\").Value = Row(\"a\") & Row(\"b\")\n"
        "  Main = Row(\"a\")\nEnd Function");
    ASSERT_TRUE(script);
    PlacedRow row{{"a", "b", "c"}, {}, {QVariant(), QVariant(), QVariant()}};
    Context context = row.context();
    for (int i = 0; i < 5; ++i) {
        // Fresh values on each pass show that the place is kept and not the value: for i = 3, Main
        // must give 3 and column c must receive 3x.
        row.values = {i, QStringLiteral("x"), QVariant()};
        EXPECT_EQ(Call(*script, context), QString::number(i));
        EXPECT_EQ(row.written[2].toString(), QString::number(i) + QLatin1Char('x'));
    }
    EXPECT_EQ(row.finds, 4);  // one for each place a name is written
}

// One parsed script alternates between two hosts whose columns stand in opposite order. In first,
// b is at place 1 and a at 0, giving 21; in second, b is at 0 and a at 1, giving 34. Places
// carried over would give 43 for second or 12 for first.
TEST(ScriptHostItems, WhatOneHostFoundDoesNotHoldForAnotherOrAfterItsItemsChange) {
    auto script = Parse("Function Main()\n  Main = Row(\"b\") & Row(\"a\")\nEnd Function");
    ASSERT_TRUE(script);
    PlacedRow first{{"a", "b"}, {1, 2}, {}};
    PlacedRow second{{"b", "a"}, {3, 4}, {}};
    Context one = first.context();
    Context other = second.context();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Call(*script, one), QStringLiteral("21"));
        EXPECT_EQ(Call(*script, other), QStringLiteral("34"));
    }
    first.names = {"b", "a"};
    // The context cannot see that names was changed, so it has to be told. The places of b and a
    // must then turn from 1 and 0 into 0 and 1, which reads 1 and 2.
    one.itemsChanged();
    EXPECT_EQ(Call(*script, one), QStringLiteral("12"));
}

TEST(ScriptHostItems, OtherKeysAndMissingNamesGoToTheHostsReaderAndWriter) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // The place 2:3 is the start of the statement, after the function line and two spaces of
    // indent. In the last case the failed read leaves Main Empty, so joining a to it gives just a.
    const Case cases[] = {
        {"Main = Row(2) & Row(\"a\" & \"\") & Row(\"a\")", "baa"},  // ordinal, computed text
        {"Main = Row(\"A\")", "error 9 2:3 No column A"},           // letter case: the host's
        {"Row(\"z\") = 1", "error 9 2:3 No column z"},
        {"On Error Resume Next\n  Main = Row(\"z\")\n  Main = Main & Row(\"a\")", "a"},
    };
    for (const Case& c : cases) {
        // The UTF-8 bytes are a temporary that lives to the end of this expression, which is
        // enough because Parse copies them into a QString.
        auto script = Parse((QStringLiteral("Function Main()\n  ") + QString::fromUtf8(c.body) +
                             QStringLiteral("\nEnd Function"))
                                .toUtf8()
                                .constData());
        ASSERT_TRUE(script);
        PlacedRow row{{"a", "b"}, {QStringLiteral("a"), QStringLiteral("b")}, {QVariant(), {}}};
        Context context = row.context();
        for (int i = 0; i < 2; ++i) {  // the second call uses what the first found
            EXPECT_EQ(Call(*script, context).toStdString(), c.expected) << c.body;
        }
    }
}

// Row("a") = Row("b") gives the column what the script's own value of Row("b") would.
TEST(ScriptHostItems, AnItemCopiedStraightArrivesAsThroughAVariable) {
    auto script = Parse(
        "Function Main()\n  Row(\"a\") = Row(\"c\")\n  x = Row(\"c\")\n  Row(\"b\") = x\n"
        "End Function");
    ASSERT_TRUE(script);
    const QVariant values[] = {
        QVariant(),
        QVariant(QMetaType::fromType<QString>()),
        QVariant::fromValue(nullptr),
        QStringLiteral("Però"),
        QString(),
        7,
        qlonglong(8),
        qlonglong(1) << 40,
        2.5,
        1.5f,
        true,
        short(3),
        QDateTime(QDate(2026, 12, 14), QTime(10, 30, 15, 250)),
        QByteArray("abc"),
    };
    for (const QVariant& value : values) {
        PlacedRow row{{"a", "b", "c"}, {QVariant(), QVariant(), value}, {{}, {}, {}}};
        Context context = row.context();
        EXPECT_EQ(Call(*script, context).toStdString(), "");
        // Equality alone would not do: QVariant compares numbers across types, so an int 8 equals
        // a qlonglong 8, and a null string can equal an empty one. Type and null state therefore
        // have their own checks.
        EXPECT_EQ(row.written[0].metaType(), row.written[1].metaType()) << value.typeName();
        EXPECT_EQ(row.written[0].isNull(), row.written[1].isNull()) << value.typeName();
        EXPECT_EQ(row.written[0], row.written[1]) << value.typeName();
    }
}

// A whole number of 64 bits comes back whole, copied straight or through a variable, beyond
// the 2^53 a Double holds; the script computes with it as a Double.
TEST(ScriptHostItems, AWholeNumberBeyondADoublesDigitsComesBackWhole) {
    auto script = Parse(
        "Function Main()\n  Row(\"a\") = Row(\"c\")\n  x = Row(\"c\")\n  Row(\"b\") = x\n"
        "  Main = TypeName(x) & \" \" & (x + 0 = x)\nEnd Function");
    ASSERT_TRUE(script);
    // The smallest 64-bit number is written as a subtraction because its digits without the sign
    // do not fit a qlonglong. The last number is 2^53 + 1, which a Double would round to
    // 9007199254740992.
    for (const qlonglong n : {Q_INT64_C(9223372036854775807), Q_INT64_C(-9223372036854775807) - 1,
                              Q_INT64_C(123456789012345678), Q_INT64_C(9007199254740993)}) {
        PlacedRow row{{"a", "b", "c"}, {QVariant(), QVariant(), QVariant(n)}, {{}, {}, {}}};
        Context context = row.context();
        EXPECT_EQ(Call(*script, context).toStdString(), "Double True");
        for (const QVariant& written : {row.written[0], row.written[1]}) {
            EXPECT_EQ(written.typeId(), QMetaType::LongLong) << n;
            EXPECT_EQ(written.toLongLong(), n);
        }
    }
}

// In the first call the host has no extra, so it reads as Empty and Main is just 1. The variable
// set between the calls must win in the same parsed script, with Extra matching extra whatever the
// letter case.
TEST(ScriptHostItems, ANameTheHostTakesLaterIsTheHostsFromThen) {
    auto script = Parse("Function Main()\n  Main = extra & Row(\"a\")\nEnd Function");
    ASSERT_TRUE(script);
    PlacedRow row{{"a"}, {QStringLiteral("1")}, {QVariant()}};
    Context context = row.context();
    EXPECT_EQ(Call(*script, context), QStringLiteral("1"));
    context.setVariable(QStringLiteral("Extra"), QStringLiteral("x"));
    EXPECT_EQ(Call(*script, context), QStringLiteral("x1"));
}

}  // namespace
