/*
 * Converts UTF-8 text to code page 932 and throws it as a PostalDataError.
 */
#include "postaldata/PostalDataError.h"

#include "stringlist/Cp932.h"

namespace sorano {

void RefusePostalData(const std::string& utf8) { throw PostalDataError(FromUtf8(utf8)); }

}  // namespace sorano
