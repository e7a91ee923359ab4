/*
 * Builds the script check: a page whose script hashes a challenge text many times and stores the
 * result in a cookie, and the server's test that a Cookie header carries the same value.
 */
#include "QuoteServiceCheck.h"

#include <QList>

namespace {

const char* const challenge = "zelmoor-7f3a9c";
// Enough rounds that the value is work to compute, few enough that the page passes in a moment.
constexpr int rounds = 2000;

}  // namespace

QByteArray ScriptCheckValue() {
  // The page's script computes the same 32-bit value. Unsigned wraparound here matches Math.imul
  // and >>> 0 there, so both run hash = hash * 33 + byte over the challenge, repeated `rounds`
  // times.
  quint32 hash = 5381;
  const QByteArray text(challenge);
  for (int round = 0; round < rounds; ++round) {
    for (const char c : text) hash = hash * 33 + quint32(uchar(c));
  }
  return QByteArray::number(hash);
}

QByteArray ScriptCheckPage() {
  return QByteArrayLiteral(
             "<!DOCTYPE html><html><head><title>Checking your browser</title></head><body>"
             "<noscript>Please enable JavaScript to continue.</noscript><script>\n"
             "(function () {\n"
             "  var c = '") +
         challenge + "', h = 5381;\n  for (var r = 0; r < " + QByteArray::number(rounds) +
         "; r++)\n"
         "    for (var i = 0; i < c.length; i++) h = (Math.imul(h, 33) + c.charCodeAt(i)) >>> 0;\n"
         "  document.cookie = 'zelmoor-check=' + h + '; path=/';\n"
         "  location.reload();\n"
         "})();\n"
         "</script></body></html>";
}

bool ScriptCheckPassed(const QByteArray& cookieHeader) {
  const QByteArray wanted = "zelmoor-check=" + ScriptCheckValue();
  // Cookies are split at semicolons and trimmed of the space after each, so only an exact
  // name=value pair matches.
  for (const QByteArray& cookie : cookieHeader.split(';')) {
    if (cookie.trimmed() == wanted) return true;
  }
  return false;
}
