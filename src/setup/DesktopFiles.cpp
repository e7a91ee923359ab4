/*
 * Builds the text of the desktop files that setup writes, and edits mimeapps lists. Key files are
 * produced line by line through GroupText, which escapes each value; menus and MIME packages are
 * written with QXmlStreamWriter. Exec commands are expanded from the setup plan's parts, quoting
 * the parts marked for it. The mimeapps helpers split a list into lines with LinesOf, change only
 * one type's lines within the default and added applications groups, and join the lines back with
 * TextOf. FileTypeFiles and ShortcutFiles pair each generated text with the path it is installed
 * under.
 */
#include "DesktopFiles.h"

#include "Placeholders.h"

#include <QXmlStreamWriter>

#include <functional>

namespace {

QString DefaultApplicationsGroup() { return QStringLiteral("[Default Applications]"); }
QString AddedAssociationsGroup() { return QStringLiteral("[Added Associations]"); }

// Any line whose trimmed text begins with '[' starts a group, whatever follows it.
bool IsGroupHeader(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }

// The key of a "key=value" line, or an empty text for other lines.
QString KeyOf(const QString& line) {
  const QString trimmed = line.trimmed();
  if (trimmed.startsWith(QLatin1Char('#'))) return {};
  const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
  // A line starting with '=' has no key either: an equals sign at 0 gives an empty text, and so
  // does no '=' at all (-1).
  return equals <= 0 ? QString() : trimmed.left(equals).trimmed();
}

QStringList ValuesOf(const QString& line) {
  // Takes everything after the first '=' and splits it on ';' with empty parts dropped, so "a;b;"
  // gives a and b.
  return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList LinesOf(const QByteArray& text) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  // A final newline would leave an empty last piece; dropping it keeps the later join from adding
  // a blank line. Stripping '\r' makes CRLF files read the same as LF files.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  return lines;
}

QByteArray TextOf(const QStringList& lines) {
  // No lines give an empty file, not a lone newline; otherwise every line ends with exactly one
  // newline.
  return lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Rewrites the lines of `mimeType` in the default and added applications: `edit` gets the line's applications
// and returns the new ones; a line whose list ends empty is dropped.
QByteArray EditTypeLines(const QByteArray& mimeAppsList, const QString& mimeType,
                         const std::function<QStringList(QStringList)>& edit) {
  QStringList lines;
  bool inAssociations = false;
  for (const QString& line : LinesOf(mimeAppsList)) {
    if (IsGroupHeader(line)) {
      const QString group = line.trimmed();
      // Each header switches the state, so a type's lines in any other group are kept as they are.
      inAssociations = group == DefaultApplicationsGroup() || group == AddedAssociationsGroup();
    } else if (inAssociations && KeyOf(line) == mimeType) {
      const QStringList applications = edit(ValuesOf(line));
      if (!applications.isEmpty())
        lines.append(mimeType + QLatin1Char('=') + applications.join(QLatin1Char(';')) + QLatin1Char(';'));
      continue;
    }
    lines.append(line);
  }
  return TextOf(lines);
}

QString GroupText(const QString& group, const DesktopKeys& keys) {
  QString text = QLatin1Char('[') + group + QStringLiteral("]\n");
  // Keys come out in the order given, and only the values are escaped.
  for (const auto& [key, value] : keys) text += key + QLatin1Char('=') + EscapeDesktopValue(value) + QLatin1Char('\n');
  return text;
}

// What every entry that starts the program says.
DesktopKeys ProgramKeys(const QString& exec) {
  return {
      {QStringLiteral("Type"), QStringLiteral("Application")},
      {QStringLiteral("Version"), QStringLiteral("1.0")},
      {QStringLiteral("Name"), SetupPlan::ProductName()},
      {QStringLiteral("GenericName"), QStringLiteral("Stock Portfolio Manager")},
      {QStringLiteral("Comment"), QStringLiteral("Track and manage your stock portfolio")},
      {QStringLiteral("Exec"), exec},
      {QStringLiteral("Icon"), SetupPlan::ProgramIconName()},
      {QStringLiteral("Terminal"), QStringLiteral("false")},
  };
}

std::pair<QString, QString> PortfolioTypeKey() {
  // The trailing ';' closes the list, as the desktop entry format expects for keys that hold
  // several values.
  return {QStringLiteral("MimeType"), SetupPlan::PortfolioMimeType() + QLatin1Char(';')};
}

QString InFolder(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

void WriteDirectoryMenu(QXmlStreamWriter& xml, const QString& name, const QString& directoryFile) {
  xml.writeStartElement(QStringLiteral("Menu"));
  xml.writeTextElement(QStringLiteral("Name"), name);
  xml.writeTextElement(QStringLiteral("Directory"), directoryFile);
}

}  // namespace

QString QuoteExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    // Inside the double quotes these four characters take a backslash and '%' is doubled, so a$b%c
    // becomes "a\$b%%c".
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    } else if (c == QLatin1Char('%')) {
      quoted += QLatin1Char('%');
    }
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

QString FirstExecArgument(const QString& exec) {
  QString argument;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    // "%%" is a percent sign; within quotes a backslash takes the next character as it stands.
    const bool escapes = (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%')) ||
                         (quoted && c == QLatin1Char('\\') && i + 1 < exec.size());
    if (escapes) {
      argument += exec[++i];
    } else if (c == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (!quoted && c == QLatin1Char(' ')) {
      if (!argument.isEmpty()) break;
    } else {
      argument += c;
    }
  }
  return argument;
}

QString ExpandCommand(const QList<SetupPlan::CommandPart>& parts, const QString& installFolder) {
  QString command;
  for (const SetupPlan::CommandPart& part : parts) {
    const QString text = ExpandPlaceholders(part.text, installFolder);
    // Only the parts marked quoted are escaped; the others go in exactly as their placeholders
    // expand.
    command += part.quoted ? QuoteExecArgument(text) : text;
  }
  return command;
}

QByteArray DesktopEntryText(const DesktopKeys& keys) {
  return GroupText(QStringLiteral("Desktop Entry"), keys).toUtf8();
}

QString DesktopEntryValue(const QByteArray& entry, const QString& key) {
  bool inEntry = false;
  for (const QString& line : LinesOf(entry)) {
    if (IsGroupHeader(line)) {
      inEntry = line.trimmed() == QStringLiteral("[Desktop Entry]");
    } else if (inEntry && KeyOf(line) == key) {
      // Only the first matching key within [Desktop Entry] counts; keys of action groups are
      // passed over, and a missing key gives an empty text.
      return UnescapeDesktopValue(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
    }
  }
  return {};
}

QByteArray ProgramEntry(const QString& installFolder, bool opensPortfolios) {
  DesktopKeys keys = ProgramKeys(ExpandCommand(SetupPlan::OpenCommandTemplate(), installFolder));
  // The program entry in FileTypeFiles passes true; the desktop launcher built in ShortcutFiles
  // passes false and so carries no MimeType key.
  if (opensPortfolios) keys.append(PortfolioTypeKey());
  return DesktopEntryText(keys);
}

QByteArray PackagedProgramEntry(const QString& command) {
  const QString action = QStringLiteral("help");
  // The packaged entry takes the command as given and appends %f for the file being opened. Its
  // help action runs the same command with the help option instead.
  DesktopKeys keys = ProgramKeys(command + QStringLiteral(" %f"));
  keys.append(PortfolioTypeKey());
  keys.append({QStringLiteral("Categories"), QStringLiteral("Office;Finance;")});
  keys.append({QStringLiteral("Keywords"), QStringLiteral("stocks;shares;portfolio;quotes;")});
  keys.append({QStringLiteral("Actions"), action + QLatin1Char(';')});
  const QString help =
      GroupText(QStringLiteral("Desktop Action ") + action,
                {
                    {QStringLiteral("Name"), QStringLiteral("Zelmoor Stocks Help")},
                    {QStringLiteral("Exec"), command + QLatin1Char(' ') + SetupPlan::HelpWindowOption()},
                    {QStringLiteral("Icon"), QStringLiteral("help-browser")},
                });
  // A blank line separates the main group from the action group.
  return (GroupText(QStringLiteral("Desktop Entry"), keys) + QLatin1Char('\n') + help).toUtf8();
}

QByteArray HelpEntry(const QString& installFolder) {
  return DesktopEntryText({
      {QStringLiteral("Type"), QStringLiteral("Application")},
      {QStringLiteral("Version"), QStringLiteral("1.0")},
      {QStringLiteral("Name"), QStringLiteral("Zelmoor Stocks Help File")},
      {QStringLiteral("Comment"), QStringLiteral("Open the help of Zelmoor Stocks")},
      {QStringLiteral("Exec"), ExpandCommand(SetupPlan::HelpCommandTemplate(), installFolder)},
      {QStringLiteral("Icon"), QStringLiteral("help-browser")},
      {QStringLiteral("Terminal"), QStringLiteral("false")},
  });
}

QByteArray UninstallEntry(const QString& installFolder) {
  return DesktopEntryText({
      {QStringLiteral("Type"), QStringLiteral("Application")},
      {QStringLiteral("Version"), QStringLiteral("1.0")},
      {QStringLiteral("Name"), QStringLiteral("uninstall")},
      {QStringLiteral("Comment"), QStringLiteral("Remove Zelmoor Stocks from this computer")},
      {QStringLiteral("Exec"), ExpandCommand(SetupPlan::UninstallCommandTemplate(), installFolder)},
      {QStringLiteral("Icon"), SetupPlan::ProgramIconName()},
      {QStringLiteral("Terminal"), QStringLiteral("false")},
  });
}

QByteArray HomePageEntry() {
  return DesktopEntryText({
      {QStringLiteral("Type"), QStringLiteral("Application")},
      {QStringLiteral("Version"), QStringLiteral("1.0")},
      {QStringLiteral("Name"), QStringLiteral("Zelmoor Technologies Home Page")},
      {QStringLiteral("Comment"), QStringLiteral("Visit Zelmoor Technologies on the web")},
      {QStringLiteral("Exec"), ExpandCommand(SetupPlan::HomePageCommandTemplate(), QString())},
      {QStringLiteral("Icon"), QStringLiteral("text-html")},
      {QStringLiteral("Terminal"), QStringLiteral("false")},
  });
}

QByteArray DirectoryEntry(const QString& name, const QString& icon) {
  return DesktopEntryText({
      {QStringLiteral("Type"), QStringLiteral("Directory")},
      {QStringLiteral("Version"), QStringLiteral("1.0")},
      {QStringLiteral("Name"), name},
      {QStringLiteral("Icon"), icon},
  });
}

QString InstalledIconPath(const DesktopLocations& locations, const SetupPlan::PlannedIcon& icon) {
  // Size 0 marks a scalable icon at scalable/<context>/<name>.svg; otherwise a size of 48, for
  // example, gives 48x48/<context>/<name>.png.
  if (icon.size == 0)
    return QStringLiteral("%1/scalable/%2/%3.svg").arg(locations.IconThemeFolder(), icon.context, icon.name);
  return QStringLiteral("%1/%2x%2/%3/%4.png")
      .arg(locations.IconThemeFolder(), QString::number(icon.size), icon.context, icon.name);
}

QList<DesktopFile> FileTypeFiles(const QString& installFolder, const DesktopLocations& locations) {
  return {
      {InFolder(locations.MimePackagesFolder(), SetupPlan::MimePackageName()), MimePackage()},
      {InFolder(locations.ApplicationsFolder(), SetupPlan::ProgramEntryName()), ProgramEntry(installFolder, true)},
  };
}

QList<DesktopFile> ShortcutFiles(const QString& installFolder, const QString& menuFolder,
                                 const DesktopLocations& locations) {
  const QString applications = locations.ApplicationsFolder();
  const QString directories = locations.DirectoryEntriesFolder();
  return {
      {InFolder(applications, SetupPlan::HelpEntryName()), HelpEntry(installFolder)},
      {InFolder(applications, SetupPlan::UninstallEntryName()), UninstallEntry(installFolder)},
      {InFolder(applications, SetupPlan::HomePageEntryName()), HomePageEntry()},
      {InFolder(directories, SetupPlan::MenuFolderDirectoryName()),
       DirectoryEntry(menuFolder, QStringLiteral("folder"))},
      {InFolder(directories, SetupPlan::ProductDirectoryName()),
       DirectoryEntry(SetupPlan::ProductName(), SetupPlan::ProgramIconName())},
      {InFolder(locations.MergedMenusFolder(), SetupPlan::MenuFileName()), MenuFile(menuFolder)},
      {InFolder(locations.desktopFolder, SetupPlan::DesktopLauncherName()), ProgramEntry(installFolder, false), true},
  };
}

QByteArray MenuFile(const QString& menuFolder) {
  QByteArray text;
  QXmlStreamWriter xml(&text);
  xml.setAutoFormatting(true);
  xml.writeDTD(
      QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">"));
  xml.writeStartElement(QStringLiteral("Menu"));
  xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Applications"));
  // WriteDirectoryMenu leaves its Menu element open, so the product menu nests inside the menu
  // folder's menu and the Include below lands in the product menu.
  WriteDirectoryMenu(xml, menuFolder, SetupPlan::MenuFolderDirectoryName());
  WriteDirectoryMenu(xml, SetupPlan::ProductName(), SetupPlan::ProductDirectoryName());
  xml.writeStartElement(QStringLiteral("Include"));
  for (const QString& entry : {SetupPlan::ProgramEntryName(), SetupPlan::HelpEntryName(),
                               SetupPlan::UninstallEntryName(), SetupPlan::HomePageEntryName()}) {
    xml.writeTextElement(QStringLiteral("Filename"), entry);
  }
  xml.writeEndDocument();  // closes Include and the three menus
  return text;
}

QByteArray MimePackage() {
  QByteArray text;
  QXmlStreamWriter xml(&text);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  // Declared before the root element, so mime-info carries it as its default namespace.
  xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
  xml.writeStartElement(QStringLiteral("mime-info"));

  xml.writeStartElement(QStringLiteral("mime-type"));
  xml.writeAttribute(QStringLiteral("type"), SetupPlan::PortfolioMimeType());
  xml.writeTextElement(QStringLiteral("comment"), SetupPlan::PortfolioTypeComment());
  // writeEmptyElement keeps the element open for attributes until the next write, so the
  // writeAttribute that follows lands on it.
  xml.writeEmptyElement(QStringLiteral("sub-class-of"));
  xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/plain"));
  xml.writeEmptyElement(QStringLiteral("icon"));
  xml.writeAttribute(QStringLiteral("name"), SetupPlan::PortfolioIconName());
  xml.writeEmptyElement(QStringLiteral("glob"));
  xml.writeAttribute(QStringLiteral("pattern"), SetupPlan::PortfolioGlob());
  xml.writeEndElement();

  // The help file is HTML under a name of its own; without this its ".hlp" ending would send it to a
  // Windows help viewer, and the menu's help entry could not open it.
  xml.writeStartElement(QStringLiteral("mime-type"));
  xml.writeAttribute(QStringLiteral("type"), SetupPlan::HelpMimeType());
  xml.writeTextElement(QStringLiteral("comment"), QStringLiteral("Zelmoor Stocks Help"));
  xml.writeEmptyElement(QStringLiteral("sub-class-of"));
  xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
  xml.writeEmptyElement(QStringLiteral("glob"));
  xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("zelmoor stocks help.hlp"));
  xml.writeEndElement();

  xml.writeEndDocument();
  return text;
}

QByteArray WithDefaultApplication(const QByteArray& mimeAppsList, const QString& mimeType, const QString& desktopId) {
  QStringList lines = LinesOf(mimeAppsList);
  const QString newLine = mimeType + QLatin1Char('=') + desktopId + QLatin1Char(';');
  const qsizetype header = lines.indexOf(DefaultApplicationsGroup());
  if (header < 0) {
    // A blank line separates the new group from a last line that has text.
    if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines.append(QString());
    lines.append(DefaultApplicationsGroup());
    lines.append(newLine);
    return TextOf(lines);
  }
  qsizetype end = header + 1;
  while (end < lines.size() && !IsGroupHeader(lines[end])) ++end;
  for (qsizetype i = header + 1; i < end; ++i) {
    if (KeyOf(lines[i]) != mimeType) continue;
    QStringList applications = ValuesOf(lines[i]);
    applications.removeAll(desktopId);
    // An existing line puts desktopId first and drops its other copies, so "b;a;" with a becomes
    // "a;b;".
    applications.prepend(desktopId);
    lines[i] = mimeType + QLatin1Char('=') + applications.join(QLatin1Char(';')) + QLatin1Char(';');
    return TextOf(lines);
  }
  qsizetype insertAt = end;
  while (insertAt > header + 1 && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
  lines.insert(insertAt, newLine);
  return TextOf(lines);
}

QByteArray WithoutApplication(const QByteArray& mimeAppsList, const QString& mimeType, const QString& desktopId) {
  return EditTypeLines(mimeAppsList, mimeType, [&](QStringList applications) {
    // Other applications stay; EditTypeLines drops a line that is left with none.
    applications.removeAll(desktopId);
    return applications;
  });
}

QByteArray WithoutType(const QByteArray& mimeAppsList, const QString& mimeType) {
  // Returning no applications drops every line of the type in both groups.
  return EditTypeLines(mimeAppsList, mimeType, [](const QStringList&) { return QStringList(); });
}

bool HoldsNoAssociations(const QByteArray& mimeAppsList) {
  for (const QString& line : LinesOf(mimeAppsList)) {
    // Any key=value line in any group counts as an association; comments, headers and blank lines
    // do not, so an empty list holds none.
    if (!IsGroupHeader(line) && !KeyOf(line).isEmpty()) return false;
  }
  return true;
}
