// Folder sync of a tree of files against the reference site, run by the program itself as an
// unattended job: the first run, then runs with nothing changed and runs with some files
// rewritten with 1 to 20 KB of random bytes (nothing a compressor could shrink), each timed
// from the program's start to its exit. After every run the web copy of each changed file
// must equal the local file byte for byte.
//
//   CORVANE_SITE_DIR=<running site> bench_folders
// Environment: BENCH_FILES (10000), BENCH_CHANGED (100), BENCH_RUNS (5), BENCH_FOLDER (the
// local folder to fill and keep, for a peer tool to run on the same files; a temporary one
// when unset), BENCH_PREPARE_ONLY=1 (stop after the first run and print the application
// folder and the web store, lines "HOME path" and "STORE path", for a script that runs
// `corvane /Bench/c` itself; needs BENCH_HOME, which is then kept).

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>

#include "bench/support/bench_home.h"
#include "corvane/folders/cartelli.h"

namespace {

int setting(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// File i of the tree: a hundred folders, a few kilobytes of text each.
QString fileName(int i) {
    return QStringLiteral("d%1/f%2.txt")
        .arg(i % 100, 2, 10, QChar(u'0'))
        .arg(i, 5, 10, QChar(u'0'));
}

QByteArray content(int i) {
    const QByteArray line = QStringLiteral("file %1 ").arg(i).toUtf8();
    QByteArray bytes;
    const int size = 1024 + (i * 37) % 3072;
    while (bytes.size() < size) {
        bytes += line;
    }
    bytes.truncate(size);
    return bytes;
}

// The change of file i in `round`: 1 to 20 KB of random bytes, the same for a given file and
// round at every run of the bench.
QByteArray changedContent(int i, int round) {
    QRandomGenerator random(static_cast<quint32>(i * 7919 + round));
    QByteArray bytes(1024 + random.bounded(20 * 1024 - 1024 + 1), Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    for (qsizetype tail = bytes.size() / 4 * 4; tail < bytes.size(); ++tail) {
        bytes[tail] = static_cast<char>(random.generate());
    }
    return bytes;
}

// Seconds as a script reads them, with a decimal point whatever the locale.
QByteArray result(double seconds) {
    return QByteArray::number(seconds, 'f', 3);
}

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& time) {
    QFile file(path);
    // Flushed before the time is set: written on closing, the bytes would give it the time
    // of now.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        bench::fail(QStringLiteral("cannot write ") + path);
    }
    if (!file.setFileTime(time, QFileDevice::FileModificationTime)) {
        bench::fail(QStringLiteral("cannot set the time of ") + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = setting("BENCH_FILES", 10000);
    const int changed = std::min(setting("BENCH_CHANGED", 100), files);
    const int runs = setting("BENCH_RUNS", 5);

    bench::BenchHome home(QStringLiteral("bench_folders"));
    const QString local = qEnvironmentVariable("BENCH_FOLDER", home.path(QStringLiteral("local")));
    QDir(local).removeRecursively();
    for (int folder = 0; folder < std::min(files, 100); ++folder) {
        QDir().mkpath(local + QStringLiteral("/d%1").arg(folder, 2, 10, QChar(u'0')));
    }
    const QDateTime written = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < files; ++i) {
        writeFile(local + u'/' + fileName(i), content(i), written);
    }
    const QString web = QStringLiteral("bench");
    QDir(home.webStore(web)).removeRecursively();
    QDir().mkpath(home.webStore(web));
    {
        Cartelli cartelli;
        QString error;
        cartelli.Crea(QStringLiteral("Bench"), local, QString(), true, error, web);
    }
    const QStringList job{QStringLiteral("/Bench/c")};

    const double first = home.run(job);
    if (qEnvironmentVariableIntValue("BENCH_PREPARE_ONLY") == 1) {
        if (qEnvironmentVariableIsEmpty("BENCH_HOME")) {
            bench::fail(QStringLiteral("BENCH_PREPARE_ONLY needs BENCH_HOME, the folder to keep"));
        }
        std::printf("RESULT folder_first %s\n", result(first).constData());
        std::printf("HOME %s\n", qPrintable(home.path(QString())));
        std::printf("STORE %s\n", qPrintable(home.webStore(web)));
        return 0;
    }
    std::vector<double> unchanged;
    for (int round = 0; round < runs; ++round) {
        unchanged.push_back(home.run(job));
    }
    std::vector<double> someChanged;
    for (int round = 1; round <= runs; ++round) {
        // Other files each round, spread over the tree, each clearly newer than before.
        for (int k = 0; k < changed; ++k) {
            const int i = (k * (files / changed) + round) % files;
            writeFile(local + u'/' + fileName(i), changedContent(i, round),
                      written.addSecs(3600 * round));
        }
        someChanged.push_back(home.run(job));
        for (int k = 0; k < changed; ++k) {
            const int i = (k * (files / changed) + round) % files;
            QFile copy(home.webStore(web + u'/' + fileName(i)));
            if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != changedContent(i, round)) {
                bench::fail(
                    QStringLiteral("the web copy of %1 is not the changed file").arg(fileName(i)));
            }
        }
    }
    std::printf("folder sync of %d files: first run %.2f s\n", files, first);
    std::printf("RESULT folder_unchanged %s\n", result(bench::median(unchanged)).constData());
    std::printf("RESULT folder_changed %s\n", result(bench::median(someChanged)).constData());
    std::printf("nothing changed: median %.2f s of %d; %d changed: median %.2f s of %d\n",
                bench::median(unchanged), runs, changed, bench::median(someChanged), runs);
    return 0;
}
