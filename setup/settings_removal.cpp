#include "setup/settings_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

namespace setup {
namespace {

// Corvane's settings file, opened as the settings layer opens it.
std::unique_ptr<QSettings> openCorvaneSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Corvane",
                                       kCorvaneApplication);
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A file descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A new file of this user's in `folder`, removed when it goes unless it was put in place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const QString& folder)
        : path_(QFile::encodeName(QDir(folder).filePath(QStringLiteral(".Corvane.ini.XXXXXX")))) {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (fd_ != kNone && !kept_) {
            ::unlink(path_.constData());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString path() const { return QFile::decodeName(path_); }

    // Writes `bytes`, gives the file `mode` and closes it. False with errno set on a failure.
    bool fill(const QByteArray& bytes, mode_t mode) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t written = ::write(fd_, bytes.constData() + at,
                                            static_cast<size_t>(bytes.size() - at));
            if (written < 0 && errno != EINTR) {
                return false;
            }
            at += written > 0 ? written : 0;
        }
        const bool done = ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
        ::close(fd_);
        fd_ = kClosed;
        return done;
    }

    // Puts the file at `target`, whatever stands there (a link is replaced, not followed).
    bool replace(const QByteArray& target) {
        kept_ = ::rename(path_.constData(), target.constData()) == 0;
        return kept_;
    }

  private:
    static constexpr int kNone = -1;    // never made
    static constexpr int kClosed = -2;  // made and closed
    QByteArray path_;
    int fd_ = kNone;
    bool kept_ = false;
};

SettingsFileKind kindOf(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) {
        return SettingsFileKind::Link;
    }
    if (!S_ISREG(status.st_mode)) {
        return SettingsFileKind::NotAFile;
    }
    return status.st_uid == ::geteuid() ? SettingsFileKind::OwnPlainFile
                                        : SettingsFileKind::OtherOwner;
}

// The whole content of the open file; false with errno set on a failure.
bool readAll(int fd, QByteArray& content) {
    char block[8192];
    for (;;) {
        const ssize_t read = ::read(fd, block, sizeof block);
        if (read == 0) {
            return true;
        }
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.append(block, read);
    }
}

// True when `path` still names the file `status` describes: what was put there since is
// someone else's doing, and is left alone.
bool stillThere(const QByteArray& path, const struct stat& status) {
    struct stat now {};
    return ::lstat(path.constData(), &now) == 0 && S_ISREG(now.st_mode) &&
           now.st_dev == status.st_dev && now.st_ino == status.st_ino;
}

// Removes the sections from the settings file `copy` (this user's new file); true when no
// section is left in it.
bool removeSections(const QString& copy, QString& failure) {
    QSettings edited(copy, QSettings::IniFormat);
    for (const char* section : kCorvaneSections) {
        edited.remove(QLatin1String(section));
    }
    for (const char* section : kImportLibrarySections) {
        edited.remove(QLatin1String(section));
    }
    edited.sync();
    if (edited.status() == QSettings::FormatError) {
        failure = QStringLiteral("not a settings file");
    } else if (edited.status() != QSettings::NoError) {
        failure = QStringLiteral("its copy cannot be written");
    }
    // The application's own entry goes only when nothing else is kept below it: sections
    // written by other parts of the program stay, and with them the file.
    return edited.childGroups().isEmpty();
}

// Reads the file at `path` into `status` and `content` when it is the user's own plain file:
// the result then finds one and has no failure. A user who never started Corvane has nothing
// to remove, and no file is made; a link is not opened, nor a pipe waited on.
SettingsRemoval readOwnPlainFile(const QByteArray& path, struct stat& status, QByteArray& content) {
    const Descriptor file(
        ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return {SettingsFileKind::Missing, {}};
        }
        if (errno == ELOOP) {
            return {SettingsFileKind::Link, {}};
        }
        return {SettingsFileKind::Unreadable, systemReason()};
    }
    if (::fstat(file.get(), &status) != 0) {
        return {SettingsFileKind::Unreadable, systemReason()};
    }
    if (const SettingsFileKind kind = kindOf(status); kind != SettingsFileKind::OwnPlainFile) {
        return {kind, {}};
    }
    if (!readAll(file.get(), content)) {
        return {SettingsFileKind::Unreadable, systemReason()};
    }
    return {SettingsFileKind::OwnPlainFile, {}};
}

}  // namespace

QString CorvaneSettingsFile() {
    // Where the settings layer keeps it, found without opening it: a QSettings reads its file
    // as it is made, through a link, and waits for ever on a pipe.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Corvane/") + QLatin1String(kCorvaneApplication) +
           QStringLiteral(".ini");
}

SettingsFileKind CorvaneSettingsFileKind() {
    struct stat status {};
    if (::lstat(QFile::encodeName(CorvaneSettingsFile()).constData(), &status) != 0) {
        return errno == ENOENT ? SettingsFileKind::Missing : SettingsFileKind::Unreadable;
    }
    return kindOf(status);
}

QStringList PresentCorvaneSections() {
    if (CorvaneSettingsFileKind() != SettingsFileKind::OwnPlainFile) {
        return {};
    }
    const QStringList groups = openCorvaneSettings()->childGroups();
    QStringList present;
    const auto take = [&groups, &present](const char* section) {
        if (groups.contains(QLatin1String(section), Qt::CaseInsensitive)) {
            present << QString::fromLatin1(section);
        }
    };
    std::for_each(std::begin(kCorvaneSections), std::end(kCorvaneSections), take);
    std::for_each(std::begin(kImportLibrarySections), std::end(kImportLibrarySections), take);
    return present;
}

SettingsRemoval RemoveCorvaneSettings() {
    const QString fileName = CorvaneSettingsFile();
    const QByteArray path = QFile::encodeName(fileName);
    struct stat status {};
    QByteArray content;
    if (SettingsRemoval read = readOwnPlainFile(path, status, content);
        read.found != SettingsFileKind::OwnPlainFile || !read.failure.isEmpty()) {
        return read;
    }
    // The sections are removed from a copy beside the file, which then takes its place whole:
    // the file is never half written, and nothing it might point to is touched.
    const mode_t mode = status.st_mode & 07777;
    TemporaryFile copy(QFileInfo(fileName).absolutePath());
    if (!copy.isOpen() || !copy.fill(content, mode)) {
        return {SettingsFileKind::Unreadable, systemReason()};
    }
    QString failure;
    const bool nothingLeft = removeSections(copy.path(), failure);
    if (!failure.isEmpty() || ::chmod(QFile::encodeName(copy.path()).constData(), mode) != 0) {
        return {SettingsFileKind::Unreadable, failure.isEmpty() ? systemReason() : failure};
    }
    if (!stillThere(path, status)) {
        return {SettingsFileKind::Replaced, {}};
    }
    if (nothingLeft ? ::unlink(path.constData()) != 0 : !copy.replace(path)) {
        return {SettingsFileKind::Unreadable, systemReason()};
    }
    return {SettingsFileKind::OwnPlainFile, {}};
}

}  // namespace setup
