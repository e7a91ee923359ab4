/*
 * Turns an escaping exception into its message: AppError's own text, or fixed texts for exhaustion
 * and unknown throws. bad_alloc precedes std::exception, which it derives from.
 */
#include "base/AppError.h"

#include <exception>
#include <new>

std::optional<QString> ErrorOf(const std::function<void()>& body) {
  try {
    body();
    return std::nullopt;
  } catch (const AppError& error) {
    return error.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("An unexpected error occurred");
  }
}
