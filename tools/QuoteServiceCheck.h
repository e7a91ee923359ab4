#pragma once

// The script check of the local quote service, as Stooq has put before its quotes since July 2026: a quote
// request without the check's cookie gets a web page whose script computes a value from the page's
// challenge, sets it as a cookie and loads the page again. A browser passes; a program that does not run
// scripts never gets past the page.

#include <QByteArray>

// The check's page (HTML) with its script.
QByteArray ScriptCheckPage();
// The value the script computes, which the cookie "zelmoor-check" must carry.
QByteArray ScriptCheckValue();
// Whether the request's Cookie header carries the value.
bool ScriptCheckPassed(const QByteArray& cookieHeader);
