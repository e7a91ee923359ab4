// libcurl, loaded when the first download needs it instead of at start (see OnDemandLibrary.h). Linked directly,
// libcurl brings some thirty libraries into every start of the program (TLS, Kerberos, LDAP, SSH and what they need),
// several megabytes that a session without downloads never uses. The functions the client calls are defined here and
// pass each call on to libcurl's own, found once by name.
//
// The setopt functions take their value through "...": each reads it as the type the option stands for,
// as libcurl itself does, and passes it on as that type. Their last named parameter is an enum, as curl.h
// declares it and libcurl's own definitions take it to va_start; the x86-64 and AArch64 ABIs pass it as an
// int all the same.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "download/OnDemandLibrary.h"

#include <QtGlobal>

#include <cstdarg>

#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"  // the enum before "...", see above
#endif

namespace {

OnDemandLibrary& Libcurl() {
  static OnDemandLibrary library("libcurl.so.4");
  static const bool warned = [] {
    if (!library.Load())
      qWarning("Downloads need %s, which cannot be loaded: %s", library.FileName(), library.LoadError().constData());
    return true;
  }();
  Q_UNUSED(warned);
  return library;
}

// libcurl's function `name`, or null when libcurl or that function is missing.
template <typename Function>
Function* Real(const char* name) {
  OnDemandLibrary& library = Libcurl();
  if (!library.Load()) return nullptr;
  auto* const function = library.Find<Function>(name);
  if (!function) qWarning("%s lacks the function %s", library.FileName(), name);
  return function;
}

}  // namespace

// Each function finds its counterpart on its first call; without libcurl it answers as libcurl answers a
// failure to start, which the client reports.
#define ZELMOOR_REAL(name) static auto* const real = Real<decltype(::name)>(#name)

// The argument after the option, read as the type the option's number stands for, passed on as that type.
template <typename Call>
auto ForwardOptionValue(long option, va_list arguments, Call call) {
  if (option < CURLOPTTYPE_OBJECTPOINT) return call(va_arg(arguments, long));
  if (option < CURLOPTTYPE_FUNCTIONPOINT) return call(va_arg(arguments, void*));
  if (option < CURLOPTTYPE_OFF_T) return call(va_arg(arguments, void (*)()));
  if (option < CURLOPTTYPE_BLOB) return call(va_arg(arguments, curl_off_t));
  return call(va_arg(arguments, void*));
}

template <typename Value, typename Real>
CURLSHcode PassShareValue(Real* real, CURLSH* share, CURLSHoption option, va_list arguments) {
  return real(share, option, va_arg(arguments, Value));
}

extern "C" {

CURLcode curl_global_init(long flags) {
  ZELMOOR_REAL(curl_global_init);
  return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  ZELMOOR_REAL(curl_easy_init);
  return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
  ZELMOOR_REAL(curl_easy_cleanup);
  if (real) real(curl);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  ZELMOOR_REAL(curl_easy_setopt);
  if (!real) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, option);
  const CURLcode code = ForwardOptionValue(option, arguments, [&](auto value) { return real(curl, option, value); });
  va_end(arguments);
  return code;
}

// Every CURLINFO is answered through a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  ZELMOOR_REAL(curl_easy_getinfo);
  if (!real) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  void* const answer = va_arg(arguments, void*);
  va_end(arguments);
  return real(curl, info, answer);
}

const char* curl_easy_strerror(CURLcode code) {
  ZELMOOR_REAL(curl_easy_strerror);
  return real ? real(code) : "libcurl cannot be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  ZELMOOR_REAL(curl_slist_append);
  return real ? real(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  ZELMOOR_REAL(curl_slist_free_all);
  if (real) real(list);
}

CURLM* curl_multi_init() {
  ZELMOOR_REAL(curl_multi_init);
  return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  ZELMOOR_REAL(curl_multi_cleanup);
  return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  ZELMOOR_REAL(curl_multi_add_handle);
  return real ? real(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  ZELMOOR_REAL(curl_multi_remove_handle);
  return real ? real(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  ZELMOOR_REAL(curl_multi_setopt);
  if (!real) return CURLM_BAD_HANDLE;
  va_list arguments;
  va_start(arguments, option);
  const CURLMcode code = ForwardOptionValue(option, arguments, [&](auto value) { return real(multi, option, value); });
  va_end(arguments);
  return code;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int mask, int* running) {
  ZELMOOR_REAL(curl_multi_socket_action);
  return real ? real(multi, socket, mask, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi_handle, int* msgs_in_queue) {
  ZELMOOR_REAL(curl_multi_info_read);
  return real ? real(multi_handle, msgs_in_queue) : nullptr;
}

CURLSH* curl_share_init() {
  ZELMOOR_REAL(curl_share_init);
  return real ? real() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  ZELMOOR_REAL(curl_share_cleanup);
  return real ? real(share) : CURLSHE_INVALID;
}

// The share options' values are not typed by their numbers: libcurl reads an int for what to share or
// stop sharing, a function for the lock callbacks and a pointer for their data.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  ZELMOOR_REAL(curl_share_setopt);
  if (!real) return CURLSHE_INVALID;
  va_list arguments;
  va_start(arguments, option);
  CURLSHcode code = CURLSHE_BAD_OPTION;
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
      code = PassShareValue<int>(real, share, option, arguments);
      break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
      code = PassShareValue<void (*)()>(real, share, option, arguments);
      break;
    case CURLSHOPT_USERDATA:
      code = PassShareValue<void*>(real, share, option, arguments);
      break;
    default:
      break;
  }
  va_end(arguments);
  return code;
}

}  // extern "C"
