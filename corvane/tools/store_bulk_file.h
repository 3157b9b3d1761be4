#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QTemporaryFile;

// The text file through which a local table's rows reach the SQL Server store in one bulk
// load: Windows-1252, no header, one line per row, the fields joined by "~a.#%", each line
// ended by "#$@" and CR LF, the values as they are (no quoting, no escaping).
namespace corvane::tools {

inline constexpr char kBulkFileName[] = "tmpdb.txt";
inline constexpr char kBulkFieldSeparator[] = "~a.#%";
inline constexpr char kBulkRowEnd[] = "#$@";

// The folder the bulk file goes to, ending in "/": `configured` when it is not empty, else
// the application folder's "Temp" (created when missing). A folder text that is relative
// or climbs out with ".." is refused (CorvaneError): the file lands only in the folder the
// settings name, which is also the path the server reads it from.
QString BulkFileFolder(const QString& configured);

// The text of one value in the bulk file, by the column's ADO type; nullopt for a type the
// file has no text for. Raises CorvaneError for a value the file cannot carry as it is: a
// text holding a separator of the file or a character outside Windows-1252, or a value of
// a number or date column that is no number or date.
std::optional<QString> BulkFieldText(const QVariant& value, int adoType, bool key);

// One line of the file: the SyncStatus text, then each field after the field separator,
// then the row end and CR LF.
QString BulkLine(const QString& syncStatus, const QStringList& fields);

// The bulk file being written. It goes to a temporary name in the folder first and takes
// its own name only when complete, so a link planted under that name is replaced, never
// followed, and a failed write leaves no half-written file behind.
class BulkFile {
  public:
    // Raises CorvaneError when the file cannot be created in `folder`.
    explicit BulkFile(const QString& folder);
    ~BulkFile();
    BulkFile(const BulkFile&) = delete;
    BulkFile& operator=(const BulkFile&) = delete;

    // Raises CorvaneError when the line cannot be written.
    void write(const QString& line);
    // Gives the file its name; raises CorvaneError when that fails.
    void finish();

  private:
    QString folder_;
    std::unique_ptr<QTemporaryFile> file_;
};

}  // namespace corvane::tools
