#include <gtest/gtest.h>

#include <QFile>

#include "platform/ado/session_mode.h"

// Which driver a connection string reaches is read from the driver manager's configuration
// before the connection opens, so that a MariaDB or MySQL session is opened once, with the
// driver's reconnection already off, not opened and then opened again.
TEST(DriverOfAConnectionString, IsReadFromTheConfigurationBeforeOpening) {
    QFile ini(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[corvane_lookup_shop]\nDriver=MariaDB Unicode\nServer=127.0.0.1\n"
              "[corvane_lookup_file]\nDriver=SQLite3\nDatabase=/tmp/none.db\n");
    ini.close();

    struct Case {
        const char* string;
        bool mariaDb;
    };
    const Case cases[] = {
        {"Driver={MariaDB Unicode};Server=127.0.0.1;Database=shop", true},
        {"DRIVER=MariaDB Unicode;SERVER=127.0.0.1", true},
        {"Driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;Server=127.0.0.1", true},
        {"DSN=corvane_lookup_shop;UID=someone", true},
        {"Driver={SQLite3};Database=/tmp/none.db", false},
        {"DSN=corvane_lookup_file", false},
        {"DSN=corvane_no_such_source", false},
        {"Driver={No Such Driver};Server=x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ado::knownToReachMariaDbOrMySql(QString::fromLatin1(c.string)),
                  c.mariaDb)
            << c.string;
    }
    EXPECT_TRUE(platform::ado::configuredDriverLibrary(QStringLiteral("DSN=corvane_lookup_no"))
                    .isEmpty());
}
