/*
 * Supplies Jet functions to SQLite as C callbacks, listed in one table that registration walks for
 * a given connection. SQLite keeps such functions per connection, so each connection that uses
 * them must be registered. The callbacks read their arguments as UTF-8 and share the Null test and
 * the text conversion. Case conversion is one template used both by the SQL functions and by the
 * lower-casing offered to C++ code, so the two give the same bytes.
 */
#include "platform/jet/jet_functions.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include "platform/jet/sqlite_handle.h"

namespace platform::jet {

namespace {

// The text must be fetched before the byte count: fetching may convert the value to UTF-8, and the
// count then refers to that form. A number arrives as its digits.
QString textOf(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

bool isNull(sqlite3_value* value) {
    return sqlite3_value_type(value) == SQLITE_NULL;
}

// Passes the value on with its own type, so a number stays a number; 0 and "" are not Null and
// come back as they are.
void nz(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (!isNull(argv[0])) {
        sqlite3_result_value(context, argv[0]);
    } else if (argc > 1) {
        sqlite3_result_value(context, argv[1]);
    } else {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
    }
}

void isNullFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_int(context, isNull(argv[0]) ? 1 : 0);
}

void strComp(sqlite3_context* context, int argc, sqlite3_value** argv) {
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    // The mode is checked before the operands, so a wrong mode is an error even when a or b is
    // Null.
    if (argc > 2) {
        if (isNull(argv[2])) {
            sqlite3_result_error(context, "StrComp: the comparison mode is Null", -1);
            return;
        }
        switch (sqlite3_value_int(argv[2])) {
            case 0:
                break;
            case 1:
                sensitivity = Qt::CaseInsensitive;
                break;
            default:
                sqlite3_result_error(context, "StrComp: the comparison mode must be 0 or 1", -1);
                return;
        }
    }
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(context);
        return;
    }
    // StrComp('a', 'B') is 1 in binary mode, since 97 is above 66, and -1 in mode 1. Qt promises
    // only the sign of the result, hence the reduction to -1, 0 or 1.
    const int order = QString::compare(textOf(argv[0]), textOf(argv[1]), sensitivity);
    sqlite3_result_int(context, order < 0 ? -1 : order > 0 ? 1 : 0);
}

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Plain ASCII text, as most keys are, changes case byte by byte, as Qt would change it,
// without the round trip through UTF-16 that a search over a whole table pays per row.
template <QString (QString::*convert)() const&, char (*asciiConvert)(char)>
void convertedCase(QByteArrayView utf8, QByteArray& into) {
    into.resize(utf8.size());
    char* out = into.data();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // The cast matters where char is signed: such a byte would be negative and never reach
        // 0x80. One non-ASCII byte discards what is already written and sends the whole text
        // through Qt: in "Città" that happens at the fifth byte.
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            into = (QString::fromUtf8(utf8).*convert)().toUtf8();
            return;
        }
        out[i] = asciiConvert(utf8[i]);
    }
}

template <QString (QString::*convert)() const&, char (*asciiConvert)(char)>
void convertCase(sqlite3_context* context, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    QByteArray converted;
    convertedCase<convert, asciiConvert>(QByteArrayView(bytes, sqlite3_value_bytes(argv[0])),
                                         converted);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the buffer is gone when this function
    // returns.
    sqlite3_result_text(context, converted.constData(), static_cast<int>(converted.size()),
                        SQLITE_TRANSIENT);
}

void len(sqlite3_context* context, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    // Counts UTF-16 units, not bytes: "è" is 1 though it takes two bytes, while a character
    // outside the basic plane is 2.
    sqlite3_result_int64(context, textOf(argv[0]).size());
}

struct Function {
    const char* name;
    int arguments;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
};

// SQLite picks a function by name and number of arguments, so each accepted count has its own row
// and the bodies can rely on argc.
constexpr Function kFunctions[] = {
    {"Nz", 1, nz},
    {"Nz", 2, nz},
    {"IsNull", 1, isNullFunction},
    {"StrComp", 2, strComp},
    {"StrComp", 3, strComp},
    {"UCase", 1, convertCase<&QString::toUpper, asciiUpper>},
    {"LCase", 1, convertCase<&QString::toLower, asciiLower>},
    {"Len", 1, len},
};

}  // namespace

void lowerCaseText(QByteArrayView utf8, QByteArray& lowered) {
    convertedCase<&QString::toLower, asciiLower>(utf8, lowered);
}

bool registerJetFunctions(const QSqlDatabase& db, QString* error) {
    sqlite3* handle = sqliteHandle(db);
    if (handle == nullptr) {
        if (error) {
            *error = QStringLiteral("The connection is not an open SQLite connection.");
        }
        return false;
    }
    for (const Function& function : kFunctions) {
        // DETERMINISTIC holds because the results depend on the arguments alone, and it lets
        // SQLite use the functions in indexes; INNOCUOUS allows them in views and triggers even
        // where the schema is not trusted.
        const int rc =
            sqlite3_create_function_v2(handle, function.name, function.arguments,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                       nullptr, function.body, nullptr, nullptr, nullptr);
        // Stops at the first failure; the functions registered before it stay on the connection.
        if (rc != SQLITE_OK) {
            if (error) {
                *error = QString::fromUtf8(sqlite3_errmsg(handle));
            }
            return false;
        }
    }
    return true;
}

}  // namespace platform::jet
