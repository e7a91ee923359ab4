#include "InstallEngine.h"

#include "DesktopFiles.h"
#include "Installations.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr QFile::Permissions kReadable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kExecutable =
    kReadable | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

constexpr qint64 kPiece = 1 << 20;

bool HasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return true;
  }
  return false;
}

QString ParentOf(const QString& path) { return QFileInfo(path).path(); }

// Every change the installation makes, so that a failure can take all of them back.
class Transaction {
 public:
  Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!committed_) Rollback();
  }

  // Makes the folder and its missing parents; each folder made is remembered.
  void MakeFolder(const QString& path) {
    QStringList missing;
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder); folder = ParentOf(folder)) {
      missing.prepend(folder);
      if (folder == ParentOf(folder)) break;
    }
    for (const QString& folder : missing) {
      std::error_code error;
      const bool made = std::filesystem::create_directory(folder.toStdString(), error);
      if (error) throw AppError(Messages::SetupCannotCreateFolder(folder, QString::fromStdString(error.message())));
      if (!made) continue;  // made by someone else meanwhile: not ours to remove
      undo_.push_back({Undo::RemoveFolder, folder, {}, {}});
      made_.append(folder);
    }
    if (!QFileInfo(path).isDir()) {
      const std::error_code notFolder = std::make_error_code(std::errc::not_a_directory);
      throw AppError(Messages::SetupCannotCreateFolder(path, QString::fromStdString(notFolder.message())));
    }
  }

  // Writes the whole file from `source` or leaves the old one; an existing file gets its old contents back on a
  // rollback. Without `permissions` an existing file keeps its own. `tick` runs after every piece written, so
  // that a large file keeps the window alive and can be cancelled. A failure names the file and its folder
  // with the system's reason.
  void PutFile(const QString& path, QIODevice& source, std::optional<QFile::Permissions> permissions,
               const std::function<void()>& tick) {
    MakeFolder(ParentOf(path));
    const QFileInfo existing(path);
    Undo undo{Undo::RemoveFile, path, {}, {}};
    if (existing.exists()) {
      undo = {Undo::RestoreFile, path, ReadFileBytes(path), existing.permissions()};
    }
    QSaveFile file(path);
    const auto failed = [&path](const QString& reason) {
      return AppError(Messages::SetupCannotWriteFile(QFileInfo(path).fileName(), ParentOf(path), reason));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw failed(file.errorString());
    while (!source.atEnd()) {
      const QByteArray piece = source.read(kPiece);
      if (piece.isEmpty()) throw AppError(Messages::SetupCannotReadPackage(source.objectName(), source.errorString()));
      try {
        WriteAll(file, piece);
      } catch (const AppError&) {
        throw failed(file.errorString());
      }
      if (tick) tick();
    }
    if (!file.commit()) throw failed(file.errorString());
    undo_.push_back(undo);
    const QFile::Permissions wanted = permissions.value_or(existing.exists() ? existing.permissions() : kReadable);
    QFile written(path);
    if (!written.setPermissions(wanted)) throw failed(written.errorString());
  }

  const QStringList& MadeFolders() const { return made_; }

  void Commit() { committed_ = true; }

 private:
  struct Undo {
    enum Kind { RemoveFolder, RemoveFile, RestoreFile } kind;
    QString path;
    QByteArray contents;
    QFile::Permissions permissions;
  };

  // Best effort: a step that cannot be taken back does not stop the others.
  void Rollback() noexcept {
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
      switch (undo->kind) {
        case Undo::RemoveFolder:
          QDir().rmdir(undo->path);
          break;
        case Undo::RemoveFile:
          QFile::remove(undo->path);
          break;
        case Undo::RestoreFile: {
          QSaveFile file(undo->path);
          if (file.open(QIODevice::WriteOnly) && file.write(undo->contents) == undo->contents.size() && file.commit()) {
            QFile::setPermissions(undo->path, undo->permissions);
          }
          break;
        }
      }
    }
    undo_.clear();
  }

  std::vector<Undo> undo_;
  QStringList made_;
  bool committed_ = false;
};

class Installation {
 public:
  explicit Installation(const InstallRequest& request)
      : request_(request), folder_(QDir::cleanPath(request.installFolder)), locations_(request.locations) {}

  UninstallRecord Run(const InstallProgress& progress) {
    progress_ = progress;
    CheckPayload();
    // Before this installation rewrites the menu entry that may be the only trace of another one.
    others_ = OtherInstallations(locations_.dataFolder, folder_);
    const std::vector<std::pair<QString, std::function<void()>>> steps = Steps();
    const int count = static_cast<int>(steps.size());
    for (int number = 0; number < count; ++number) {
      step_ = {number, count, steps[number].first};
      Tick();
      steps[number].second();
    }
    step_ = {count, count, QString()};
    Tick();
    transaction_.Commit();
    return record_;
  }

 private:
  std::vector<std::pair<QString, std::function<void()>>> Steps() {
    std::vector<std::pair<QString, std::function<void()>>> steps;
    for (const SetupPlan::PlannedFile& file : SetupPlan::ProgramFiles()) {
      if (file.optional && !InPayload(file.payloadName)) continue;
      steps.emplace_back(QStringLiteral("Copying %1").arg(file.installedName), [this, file] { CopyProgramFile(file); });
    }
    steps.emplace_back(QStringLiteral("Installing the icons"), [this] { InstallIcons(); });
    steps.emplace_back(QStringLiteral("Registering the file type %1").arg(SetupPlan::PortfolioTypeComment()),
                       [this] { InstallDesktopFiles(FileTypeFiles(folder_, locations_)); });
    steps.emplace_back(QStringLiteral("Creating the shortcuts"),
                       [this] { InstallDesktopFiles(ShortcutFiles(folder_, request_.menuFolder, locations_)); });
    steps.emplace_back(QStringLiteral("Making Zelmoor Stocks the program for portfolios"),
                       [this] { MakeDefaultApplication(); });
    steps.emplace_back(QStringLiteral("Recording the installation"), [this] { ListInstallation(); });
    steps.emplace_back(QStringLiteral("Writing the uninstall information"), [this] { WriteUninstallRecord(); });
    return steps;
  }

  QString PayloadPath(const QString& name) const { return request_.payloadRoot + QLatin1Char('/') + name; }
  bool InPayload(const QString& name) const { return QFileInfo(PayloadPath(name)).isFile(); }

  // Everything the plan needs must be in the payload before anything is written.
  void CheckPayload() const {
    QStringList names;
    for (const SetupPlan::PlannedFile& file : SetupPlan::ProgramFiles()) {
      if (!file.optional) names.append(file.payloadName);
    }
    for (const SetupPlan::PlannedIcon& icon : SetupPlan::Icons()) names.append(icon.payloadName);
    for (const QString& name : names) {
      if (!InPayload(name)) throw AppError(Messages::SetupPackageIncomplete(name));
    }
  }

  // Tells the caller where the installation is; a caller that answers false cancels it.
  void Tick() {
    if (progress_ && !progress_(step_)) throw InstallCancelled();
  }

  void Install(const QString& path, QIODevice& source, QFile::Permissions permissions) {
    transaction_.PutFile(path, source, permissions, [this] { Tick(); });
    if (!record_.files.contains(path)) record_.files.append(path);
  }

  void Install(const QString& path, QByteArray bytes, QFile::Permissions permissions) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Install(path, buffer, permissions);
  }

  void CopyFromPayload(const QString& name, const QString& path, QFile::Permissions permissions) {
    QFile source(PayloadPath(name));
    source.setObjectName(name);
    if (!source.open(QIODevice::ReadOnly)) throw AppError(Messages::SetupCannotReadPackage(name, source.errorString()));
    Install(path, source, permissions);
  }

  void CopyProgramFile(const SetupPlan::PlannedFile& file) {
    CopyFromPayload(file.payloadName, folder_ + QLatin1Char('/') + file.installedName,
                    file.executable ? kExecutable : kReadable);
  }

  void InstallIcons() {
    for (const SetupPlan::PlannedIcon& icon : SetupPlan::Icons()) {
      CopyFromPayload(icon.payloadName, InstalledIconPath(locations_, icon), kReadable);
    }
  }

  void InstallDesktopFiles(const QList<DesktopFile>& files) {
    for (const DesktopFile& file : files) {
      // A desktop without a desktop folder shows no launchers; none is made for it.
      if (file.path.startsWith(locations_.desktopFolder + QLatin1Char('/')) &&
          !QFileInfo(locations_.desktopFolder).isDir()) {
        continue;
      }
      Install(file.path, file.bytes, file.executable ? kExecutable : kReadable);
    }
  }

  // This installation joins the list of those that share the desktop files; folders that no longer hold an
  // installation leave it.
  void ListInstallation() {
    QStringList folders;
    for (const RecordedInstallation& other : others_) folders.append(other.record.installFolder);
    folders.append(folder_);
    Install(InstallationsListPath(locations_.dataFolder), InstallationsListText(folders), kReadable);
  }

  void MakeDefaultApplication() {
    const QString list = locations_.MimeAppsList();
    const QByteArray old = QFileInfo::exists(list) ? ReadFileBytes(list) : QByteArray();
    QByteArray edited = WithDefaultApplication(old, SetupPlan::PortfolioMimeType(), SetupPlan::ProgramEntryName());
    QBuffer buffer(&edited);
    buffer.open(QIODevice::ReadOnly);
    transaction_.PutFile(list, buffer, std::nullopt, {});
    record_.associations.append({list, SetupPlan::PortfolioMimeType(), SetupPlan::ProgramEntryName()});
  }

  void WriteUninstallRecord() {
    const QString path = folder_ + QLatin1Char('/') + SetupPlan::UninstallRecordName();
    record_.product = SetupPlan::ProductName();
    record_.version = SetupPlan::Version();
    record_.publisher = SetupPlan::CompanyName();
    record_.installFolder = folder_;
    record_.menuFolder = request_.menuFolder;
    record_.configFolder = locations_.configFolder;
    record_.desktopFolder = locations_.desktopFolder;
    record_.dataFolders = {locations_.dataFolder};
    record_.folders = transaction_.MadeFolders();
    record_.files.append(path);
    // Installing over an earlier installation takes on what it made, so one uninstall removes both.
    if (QFileInfo::exists(path)) {
      try {
        MergeRecord(record_, ReadUninstallRecord(path));
      } catch (const AppError&) {
        // An unreadable old record names nothing we could trust to remove.
      }
    }
    Install(path, UninstallRecordText(record_), kReadable);
  }

  const InstallRequest& request_;
  const QString folder_;
  const DesktopLocations& locations_;
  InstallProgress progress_;
  InstallStep step_;
  Transaction transaction_;
  UninstallRecord record_;
  QList<RecordedInstallation> others_;
};

}  // namespace

std::optional<QString> CheckInstallFolder(const QString& folder) {
  if (folder.trimmed().isEmpty()) return Messages::SetupFolderEmpty();
  // GLib will not start a program whose path holds a "%", and a line end would break the desktop entries.
  if (folder.contains(QLatin1Char('%')) || HasControlCharacter(folder))
    return Messages::SetupFolderBadCharacter(folder);
  if (!QDir::isAbsolutePath(folder)) return Messages::SetupFolderNotAbsolute(folder);
  return std::nullopt;
}

std::optional<QString> CheckMenuFolder(const QString& name) {
  if (name.trimmed().isEmpty()) return Messages::SetupMenuFolderEmpty();
  if (name.contains(QLatin1Char('/')) || HasControlCharacter(name)) return Messages::SetupMenuFolderBadCharacter(name);
  return std::nullopt;
}

UninstallRecord InstallProduct(const InstallRequest& request, const InstallProgress& progress) {
  if (const auto problem = CheckInstallFolder(request.installFolder)) throw AppError(*problem);
  if (const auto problem = CheckMenuFolder(request.menuFolder)) throw AppError(*problem);
  Installation installation(request);
  return installation.Run(progress);
}
