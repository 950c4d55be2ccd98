#include <langinfo.h>
#include <locale.h>

#include "system/regional.h"

namespace skellivar {

std::string DecimalSeparator() {
  // A locale object of our own: setlocale would change number formatting for the whole process,
  // the front-end's toolkit and every other thread included.
  locale_t user_locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user_locale == static_cast<locale_t>(nullptr)) return ".";  // the locale is not installed
  std::string separator = nl_langinfo_l(RADIXCHAR, user_locale);
  freelocale(user_locale);
  return separator.empty() ? "." : separator;
}

}  // namespace skellivar
