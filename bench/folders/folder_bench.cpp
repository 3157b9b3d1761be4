// Folder sync of a tree of files against the reference site, run by the program itself as an
// unattended job: the first run, then runs with nothing changed and runs with some files
// changed, each timed from the program's start to its exit.
//
//   CORVANE_SITE_DIR=<running site> bench_folders
// Environment: BENCH_FILES (10000), BENCH_CHANGED (100), BENCH_RUNS (5), BENCH_FOLDER (the
// local folder to fill and keep, for a peer tool to run on the same files; a temporary one
// when unset).

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include "bench/support/bench_home.h"
#include "corvane/folders/cartelli.h"

namespace {

int setting(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// File i of the tree: a hundred folders, a few kilobytes each, the content told by `round`.
QString fileName(int i) {
    return QStringLiteral("d%1/f%2.txt")
        .arg(i % 100, 2, 10, QChar(u'0'))
        .arg(i, 5, 10, QChar(u'0'));
}

QByteArray content(int i, int round) {
    const QByteArray line = QStringLiteral("file %1 round %2 ").arg(i).arg(round).toUtf8();
    QByteArray bytes;
    const int size = 1024 + (i * 37) % 3072;
    while (bytes.size() < size) {
        bytes += line;
    }
    bytes.truncate(size);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& time) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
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
        writeFile(local + u'/' + fileName(i), content(i, 0), written);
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
    std::vector<double> unchanged;
    for (int round = 0; round < runs; ++round) {
        unchanged.push_back(home.run(job));
    }
    std::vector<double> someChanged;
    for (int round = 1; round <= runs; ++round) {
        // Other files each round, spread over the tree, each clearly newer than before.
        for (int k = 0; k < changed; ++k) {
            const int i = (k * (files / changed) + round) % files;
            writeFile(local + u'/' + fileName(i), content(i, round), written.addSecs(3600 * round));
        }
        someChanged.push_back(home.run(job));
        for (int k = 0; k < changed; ++k) {
            const int i = (k * (files / changed) + round) % files;
            QFile copy(home.webStore(web + u'/' + fileName(i)));
            if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != content(i, round)) {
                bench::fail(
                    QStringLiteral("the web copy of %1 is not the changed file").arg(fileName(i)));
            }
        }
    }
    std::printf("folder sync of %d files: first run %.2f s\n", files, first);
    std::printf("RESULT folder_unchanged %.3f\n", bench::median(unchanged));
    std::printf("RESULT folder_changed %.3f\n", bench::median(someChanged));
    std::printf("nothing changed: median %.2f s of %d; %d changed: median %.2f s of %d\n",
                bench::median(unchanged), runs, changed, bench::median(someChanged), runs);
    return 0;
}
