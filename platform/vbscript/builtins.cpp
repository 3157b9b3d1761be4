/*
 * Looks up the script language's built-in functions and named constants. Each lookup has its own
 * hash, filled on first use and kept until the process ends. Names are matched exactly as passed,
 * with no folding of case here.
 */
#include "platform/vbscript/builtins.h"

#include <QHash>

#include "platform/vbscript/builtin_functions.h"
#include "platform/vbscript/script.h"

namespace platform::vbscript {

namespace {

const QHash<QString, const Builtin*>& table() {
    // A static local is initialised once, even when several threads arrive together. The hash
    // points into the family vectors, so these must stay alive and must not grow or move
    // afterwards.
    static const QHash<QString, const Builtin*> byName = [] {
        QHash<QString, const Builtin*> h;
        for (const auto* list :
             {&stringFunctions(), &conversionFunctions(), &mathFunctions(), &dateFunctions()}) {
            for (const Builtin& b : *list) {
                // insert() replaces an existing entry, so a name held by two families would
                // resolve to the later list.
                h.insert(QString::fromLatin1(b.name), &b);
            }
        }
        return h;
    }();
    return byName;
}

}  // namespace

const Builtin* findBuiltin(const QString& name) {
    // An unknown name gives null, and value() adds no entry for it, so the table stays as it was
    // built.
    return table().value(name, nullptr);
}

bool findConstant(const QString& name, Value& value) {
    // The keys are lower case, so the caller must lower the name first: "vbcrlf" is found,
    // "vbCrLf" is not.
    static const QHash<QString, Value> constants = [] {
        QHash<QString, Value> c;
        const auto integer = [&](const char* n, int v) {
            c.insert(QString::fromLatin1(n), Value::integer(v));
        };
        const auto text = [&](const char* n, const QString& v) {
            c.insert(QString::fromLatin1(n), Value::string(v));
        };
        text("vbcrlf", QStringLiteral("\r\n"));
        text("vbcr", QStringLiteral("\r"));
        text("vblf", QStringLiteral("\n"));
        text("vbnewline", QStringLiteral("\r\n"));
        text("vbtab", QStringLiteral("\t"));
        // A string of length one whose only character has code 0, not an empty string.
        text("vbnullchar", QString(QChar(0)));
        text("vbnullstring", QString());
        text("vbformfeed", QStringLiteral("\f"));
        text("vbverticaltab", QStringLiteral("\v"));
        // True is -1, all bits set, so a bitwise Not turns it into 0 and back.
        c.insert(QStringLiteral("vbtrue"), Value::integer(-1));
        c.insert(QStringLiteral("vbfalse"), Value::integer(0));
        integer("vbusedefault", -2);
        integer("vbbinarycompare", 0);
        integer("vbtextcompare", 1);
        // Days count from Sunday as 1 to Saturday as 7, which leaves 0 for the system's own first
        // day.
        integer("vbsunday", 1);
        integer("vbmonday", 2);
        integer("vbtuesday", 3);
        integer("vbwednesday", 4);
        integer("vbthursday", 5);
        integer("vbfriday", 6);
        integer("vbsaturday", 7);
        integer("vbusesystemdayofweek", 0);
        integer("vbfirstjan1", 1);
        integer("vbfirstfourdays", 2);
        integer("vbfirstfullweek", 3);
        integer("vbgeneraldate", 0);
        integer("vblongdate", 1);
        integer("vbshortdate", 2);
        integer("vblongtime", 3);
        integer("vbshorttime", 4);
        integer("vbempty", 0);
        integer("vbnull", 1);
        integer("vbinteger", 2);
        integer("vblong", 3);
        integer("vbsingle", 4);
        integer("vbdouble", 5);
        integer("vbcurrency", 6);
        integer("vbdate", 7);
        integer("vbstring", 8);
        integer("vbobject", 9);
        integer("vberror", 10);
        integer("vbboolean", 11);
        integer("vbvariant", 12);
        integer("vbdataobject", 13);
        integer("vbbyte", 17);
        // A flag added to the element type: an array of variants is 8192 + 12 = 8204.
        integer("vbarray", 8192);
        // The button sets (0 to 5) and the icons (multiples of 16) use separate bits, so a script
        // can add them: vbyesno + vbquestion is 4 + 32 = 36.
        integer("vbokonly", 0);
        integer("vbokcancel", 1);
        integer("vbabortretryignore", 2);
        integer("vbyesnocancel", 3);
        integer("vbyesno", 4);
        integer("vbretrycancel", 5);
        integer("vbcritical", 16);
        integer("vbquestion", 32);
        integer("vbexclamation", 48);
        integer("vbinformation", 64);
        // These are the answers of a message box, a separate numbering from the button sets: 1 is
        // vbok here but vbokcancel above.
        integer("vbok", 1);
        integer("vbcancel", 2);
        integer("vbabort", 3);
        integer("vbretry", 4);
        integer("vbignore", 5);
        integer("vbyes", 6);
        integer("vbno", 7);
        // The value is past the signed 32-bit maximum, so the cast wraps it to -2147221504.
        // Scripts add their own error number to it.
        c.insert(QStringLiteral("vbobjecterror"),
                 Value::longValue(static_cast<int32_t>(0x80040000u)));
        c.insert(QStringLiteral("vbblack"), Value::longValue(0));
        // Colours hold red in the lowest byte and blue in the third, the reverse of the usual
        // RRGGBB: red is 255, blue is 16711680.
        c.insert(QStringLiteral("vbred"), Value::longValue(0xFF));
        c.insert(QStringLiteral("vbgreen"), Value::longValue(0xFF00));
        c.insert(QStringLiteral("vbblue"), Value::longValue(0xFF0000));
        c.insert(QStringLiteral("vbwhite"), Value::longValue(0xFFFFFF));
        const std::pair<const char*, int> statuses[] = {
            {"dtstransformstat_ok", DTSTransformStat_OK},
            {"dtstransformstat_info", DTSTransformStat_Info},
            {"dtstransformstat_okinfo", DTSTransformStat_OKInfo},
            {"dtstransformstat_skiprow", DTSTransformStat_SkipRow},
            {"dtstransformstat_skiprowinfo", DTSTransformStat_SkipRowInfo},
            {"dtstransformstat_skipfetch", DTSTransformStat_SkipFetch},
            {"dtstransformstat_skipinsert", DTSTransformStat_SkipInsert},
            {"dtstransformstat_destdatanotset", DTSTransformStat_DestDataNotSet},
            {"dtstransformstat_error", DTSTransformStat_Error},
            {"dtstransformstat_errorskiprow", DTSTransformStat_ErrorSkipRow},
            {"dtstransformstat_exceptionrow", DTSTransformStat_ExceptionRow},
            {"dtstransformstat_abortpump", DTSTransformStat_AbortPump},
            {"dtstransformstat_nomorerows", DTSTransformStat_NoMoreRows},
        };
        // The codes come from the C++ constants themselves, so a status named in a script equals
        // the one the C++ code compares with.
        for (const auto& [n, v] : statuses) {
            c.insert(QString::fromLatin1(n), Value::longValue(v));
        }
        return c;
    }();
    const auto it = constants.constFind(name);
    if (it == constants.cend()) {
        return false;
    }
    // Written only on success; after false the caller's value is unchanged.
    value = *it;
    return true;
}

}  // namespace platform::vbscript
