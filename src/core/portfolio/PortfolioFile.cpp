#include "portfolio/PortfolioFile.h"

#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "base/ByteScan.h"
#include "base/RecordBlock.h"
#include "base/StringBlocks.h"
#include "files/FileMessages.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"

#include <QIODevice>

#include <algorithm>
#include <optional>

namespace {

// Reads the file the way the program always has: whole lines for the name and the count, then
// TAB-ended fields character by character, then one integer. Each field is decoded straight from the
// file's bytes, with no copy of them in between; the stocks' names and symbols share blocks of memory.
class PortfolioReader {
 public:
  explicit PortfolioReader(const QByteArray& bytes) : bytes_(bytes) {}

  bool AtEnd() const { return pos_ >= bytes_.size(); }

  QString ReadLine() {
    const qsizetype start = pos_;
    while (!AtEnd() && !IsLineEnd(bytes_[pos_])) ++pos_;
    const QString line = Text(start, pos_);
    SkipLineEnd();
    return line;
  }

  // One TAB-ended field. With `skipRest`, the character after the TAB (the writer's second TAB) and the
  // rest of the line are passed over too.
  QString ReadTabField(bool skipRest, int stockNumber, int stockCount) {
    const qsizetype start = pos_;
    const qsizetype end = PassTabField(skipRest, stockNumber, stockCount);
    const QByteArrayView field = QByteArrayView(bytes_).sliced(start, end - start);
    return strings_.Make(field.size(), [field](char16_t* out) { Ansi::DecodeInto(field, out); });
  }

  // A field that is only read as a number: its bytes, read by PlainCount or PlainPrice or decoded by
  // NumberText.
  QByteArrayView ReadNumberField(bool skipRest, int stockNumber, int stockCount) {
    const qsizetype start = pos_;
    const qsizetype end = PassTabField(skipRest, stockNumber, stockCount);
    return QByteArrayView(bytes_).sliced(start, end - start);
  }

  // A number field's text, decoded into a string that the next one reuses: a portfolio of many stocks
  // makes no string for each of them.
  const QString& NumberText(QByteArrayView bytes) {
    if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      number_ = Ansi::Decode(bytes);
      return number_;
    }
    number_.resize(bytes.size());
    QChar* out = number_.data();
    for (const char c : bytes) *out++ = QLatin1Char(c);
    return number_;
  }

  // One integer as a text file read takes it: blanks and line ends first, then up to 32 characters up to
  // the next blank or control character; the rest of that line is passed over.
  qint32 ReadInteger() {
    while (!AtEnd() && static_cast<unsigned char>(bytes_[pos_]) <= ' ') ++pos_;
    if (AtEnd()) return 0;
    const qsizetype start = pos_;
    while (!AtEnd() && pos_ - start < 32 && static_cast<unsigned char>(bytes_[pos_]) > ' ') ++pos_;
    const auto value = TextToInt32(Text(start, pos_));
    if (!value) throw AppError(Messages::InvalidNumericInput());
    SkipLine();
    return *value;
  }

 private:
  static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

  // Moves past a TAB-ended field (and with `skipRest` past the rest of its line); returns where it ends.
  qsizetype PassTabField(bool skipRest, int stockNumber, int stockCount) {
    const char* const end = bytes_.constData() + bytes_.size();
    const qsizetype tab = ByteScan::FindByte(bytes_.constData() + pos_, end, '\t') - bytes_.constData();
    if (tab == bytes_.size()) {
      throw AppError(QStringLiteral("The portfolio file ends inside stock %1 of the %2 it announces")
                         .arg(stockNumber)
                         .arg(stockCount));
    }
    pos_ = tab + 1;
    if (skipRest && !AtEnd()) {
      if (IsLineEnd(bytes_[pos_])) {
        SkipLineEnd();  // the line ended right after the single TAB
      } else {
        ++pos_;
        SkipLine();
      }
    }
    return tab;
  }

  QString Text(qsizetype start, qsizetype end) const {
    return Ansi::Decode(QByteArrayView(bytes_).sliced(start, end - start));
  }

  void SkipLine() {
    while (!AtEnd() && !IsLineEnd(bytes_[pos_])) ++pos_;
    SkipLineEnd();
  }

  void SkipLineEnd() {
    if (AtEnd()) return;
    if (bytes_[pos_] == '\r') {
      ++pos_;
      if (!AtEnd() && bytes_[pos_] == '\n') ++pos_;
    } else if (bytes_[pos_] == '\n') {
      ++pos_;
    }
  }

  const QByteArray& bytes_;
  qsizetype pos_ = 0;
  QString number_;
  StringBlocks strings_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A count of shares as the program writes it, digits only, read straight from the bytes; std::nullopt
// for anything else (blanks, a sign, more digits than surely fit), which the general reader takes.
std::optional<qint32> PlainCount(QByteArrayView bytes) {
  if (bytes.isEmpty() || bytes.size() > 9) return std::nullopt;
  qint32 value = 0;
  for (const char c : bytes) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A price as the program writes it: digits, then at most four decimals after the locale's separator or
// the other one that StoredTextToCurrency takes. Such a text needs no rounding and is read straight
// from the bytes; anything else (a sign, an exponent, more decimals) goes to StoredTextToCurrency.
std::optional<Currency> PlainPrice(QByteArrayView bytes, QChar decimalSeparator) {
  constexpr qsizetype MostWholeDigits = 14;  // far from the limit of Currency once scaled
  constexpr int Decimals = 4;
  qsizetype i = 0;
  quint64 whole = 0;
  while (i < bytes.size() && IsDigit(bytes[i])) whole = whole * 10 + quint64(bytes[i++] - '0');
  if (i == 0 || i > MostWholeDigits) return std::nullopt;
  quint64 fraction = 0;
  if (i < bytes.size()) {
    const QChar separator = QLatin1Char(bytes[i]);
    if (bytes[i] & 0x80 || (separator != decimalSeparator && separator != OtherDecimalSeparator(decimalSeparator)))
      return std::nullopt;
    const qsizetype decimals = bytes.size() - ++i;
    if (decimals < 1 || decimals > Decimals) return std::nullopt;
    for (; i < bytes.size(); ++i) {
      if (!IsDigit(bytes[i])) return std::nullopt;
      fraction = fraction * 10 + quint64(bytes[i] - '0');
    }
    for (qsizetype d = decimals; d < Decimals; ++d) fraction *= 10;
  }
  return Currency(whole * 10000 + fraction);
}

}  // namespace

PortfolioFileContents ParsePortfolio(const QByteArray& bytes, const Locale& locale) {
  PortfolioReader reader(bytes);
  PortfolioFileContents contents;
  contents.Name = reader.ReadLine();
  const QString countText = reader.ReadLine();
  const auto count = TextToInt32(countText);
  if (!count) throw AppError(Messages::NotValidIntegerValue(countText));

  // Every stock takes four TABs at least: a count beyond that cannot be met and reserves nothing.
  const auto planned = size_t(std::clamp<qsizetype>(*count, 0, bytes.size() / 4));
  contents.Stocks.reserve(planned);
  const RecordBlock::Hold records = RecordBlock::Make(planned);
  for (int i = 0; i < *count; ++i) {
    auto stock = std::allocate_shared<TStock>(RecordBlock::Allocator<TStock>(*records));
    stock->Name = reader.ReadTabField(false, i + 1, *count);
    stock->Symbol = reader.ReadTabField(false, i + 1, *count);
    const QByteArrayView sharesBytes = reader.ReadNumberField(false, i + 1, *count);
    auto shares = PlainCount(sharesBytes);
    if (!shares) {
      const QString& sharesText = reader.NumberText(sharesBytes);
      shares = TextToInt32(sharesText);
      if (!shares) throw AppError(Messages::NotValidIntegerValue(sharesText));
    }
    stock->SharesOwned = *shares;
    const QByteArrayView priceBytes = reader.ReadNumberField(true, i + 1, *count);
    auto price = PlainPrice(priceBytes, locale.DecimalSeparator);
    if (!price) {
      const QString& priceText = reader.NumberText(priceBytes);
      price = StoredTextToCurrency(priceText, locale.DecimalSeparator);
      if (!price) throw AppError(Messages::NotValidFloatingPointValue(priceText));
    }
    stock->BoughtPrice = *price;
    contents.Stocks.push_back(std::move(stock));
  }

  contents.DownloadInterval = reader.AtEnd() ? 0 : reader.ReadInteger();
  return contents;
}

PortfolioFileContents ReadPortfolioFile(const QString& path, const Locale& locale, const QString& recoveryFolder) {
  TidyAfterUnfinishedSaves(path, recoveryFolder);
  const QByteArray bytes = ReadWholeFile(path, [](int error) {
    if (FilePlatform::IsNotFound(error)) return Messages::FileNotFound();
    if (FilePlatform::IsAccessRefused(error)) return Messages::FileAccessDenied();
    return FilePlatform::ErrorText(error);
  });
  return ParsePortfolio(bytes, locale);
}

QString PortfolioTextProblem(const QString& text, bool tabAllowed) {
  for (const QChar c : text) {
    if (c == QLatin1Char('\t') && !tabAllowed) return QStringLiteral("a TAB");
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return QStringLiteral("a line break");
  }
  if (!Ansi::CanEncode(text)) return QStringLiteral("a character that the portfolio file cannot hold");
  return QString();
}

namespace {

// Appends the text's bytes to the file, or throws an error naming what the file cannot hold.
void AppendField(QByteArray& out, const QString& text, const char* what, bool tabAllowed) {
  const qsizetype start = out.size();
  bool clean = Ansi::AppendEncoded(out, text);
  for (qsizetype i = start; clean && i < out.size(); ++i) {
    const char c = out[i];
    clean = c != '\r' && c != '\n' && (tabAllowed || c != '\t');
  }
  if (!clean) {
    throw AppError(QStringLiteral("The %1 \"%2\" holds %3, so the portfolio cannot be saved")
                       .arg(QLatin1String(what), text, PortfolioTextProblem(text, tabAllowed)));
  }
}

}  // namespace

QByteArray FormatPortfolio(const QString& name, const PortfolioStockList& stocks, qint32 downloadInterval,
                           const Locale& locale) {
  // The locale's separator must be a byte of the file, like every other character in it.
  const auto encodedSeparator = Ansi::Encode(QString(locale.DecimalSeparator));
  if (!encodedSeparator)
    throw AppError(QStringLiteral("The decimal separator of this locale cannot be stored in a portfolio file"));
  const char separator = encodedSeparator->front();
  QByteArray out;
  out.reserve(64 + qsizetype(stocks.Count()) * 64);
  AppendField(out, name, "portfolio name", true);
  out += "\r\n";
  out += QByteArray::number(stocks.Count());
  out += "\r\n";
  for (int i = 0; i < stocks.Count(); ++i) {
    const TStock& stock = *stocks.Stock(i);
    AppendField(out, stocks.Name(i), "stock name", false);
    out += '\t';
    AppendField(out, stock.Symbol, "symbol", false);
    out += '\t';
    out += std::to_string(stock.SharesOwned);
    out += '\t';
    std::string price = CurrencyToShortestAscii(stock.BoughtPrice);
    if (const auto point = price.find('.'); point != std::string::npos) price[point] = separator;
    out += price;
    out += "\t\t\r\n";
  }
  out += QByteArray::number(downloadInterval);
  out += "\r\n";
  return out;
}

void WritePortfolio(QIODevice& device, const QByteArray& bytes) { WriteAll(device, bytes); }

void WritePortfolioFile(const QString& path, const QByteArray& bytes, const QString& recoveryFolder) {
  SaveFileContents(path, bytes, recoveryFolder);
}
