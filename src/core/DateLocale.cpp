/*
 * Builds the month names for date texts. It starts from fixed English names and overwrites each
 * one the named locale supplies. fromLocaleName opens the locale for time and character
 * classification, reads its codeset, and passes every long and short month name through an iconv
 * converter to UTF-8. A name that is missing, empty or fails to convert keeps its English value.
 * fromEnvironment only chooses the locale name from the environment first.
 */
#include "core/DateLocale.h"

#include <cstdlib>
#include <string_view>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace vistrel {

namespace {

constexpr std::array<const char*, 12> englishLong = {"January", "February", "March",     "April",
                                                     "May",     "June",     "July",      "August",
                                                     "September", "October", "November", "December"};
constexpr std::array<const char*, 12> englishShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Text of bytes below 0x80 is copied as it is, without iconv, since those bytes read the same in
// UTF-8.
bool isAscii(std::string_view s)
{
    for (const unsigned char c : s) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

bool isUtf8Codeset(std::string_view codeset)
{
    // Only these four spellings skip iconv; any other name for UTF-8 is opened as a source
    // codeset.
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

// Month names come in the locale's own character set; the windows and the
// file names want UTF-8.
class ToUtf8 {
public:
    explicit ToUtf8(const char* codeset)
        : utf8_(isUtf8Codeset(codeset))
    {
        // When iconv_open fails, cd_ holds (iconv_t)-1, and convert then rejects every non-ASCII
        // name.
        if (!utf8_)
            cd_ = ::iconv_open("UTF-8", codeset);
    }
    ~ToUtf8()
    {
        if (cd_ != invalid())
            ::iconv_close(cd_);
    }
    ToUtf8(const ToUtf8&) = delete;
    ToUtf8& operator=(const ToUtf8&) = delete;

    // False when the text cannot be converted.
    bool convert(std::string_view in, std::string& out) const
    {
        if (utf8_ || isAscii(in)) {
            out.assign(in);
            return true;
        }
        if (cd_ == invalid())
            return false;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a non-const char**, so the input is copied into a writable string.
        std::string source(in);
        // A UTF-8 character takes at most four bytes, so four per input byte plus slack suffices;
        // a 9-byte name gets 44 bytes.
        std::string result(in.size() * 4 + 8, '\0');
        char* src = source.data();
        std::size_t srcLeft = source.size();
        char* dst = result.data();
        std::size_t dstLeft = result.size();
        // Any failure, such as an invalid sequence, rejects the whole name so that the English one
        // stays.
        if (::iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return false;
        // dstLeft is the unused tail; trimming it leaves exactly the converted bytes.
        result.resize(result.size() - dstLeft);
        out = std::move(result);
        return true;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    bool utf8_;
    iconv_t cd_ = invalid();
};

std::string environmentLocaleName()
{
    // LC_ALL wins over LC_TIME, which wins over LANG; a variable set to an empty string counts as
    // unset.
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

void readNames(locale_t loc, const ToUtf8& toUtf8, nl_item first, std::array<std::string, 12>& names)
{
    for (int i = 0; i < 12; ++i) {
        // Item first + i is taken as month i + 1, so first must be MON_1 or ABMON_1.
        const char* name = ::nl_langinfo_l(static_cast<nl_item>(first + i), loc);
        std::string converted;
        if (name != nullptr && *name != '\0' && toUtf8.convert(name, converted))
            names[static_cast<std::size_t>(i)] = std::move(converted);
    }
}

} // namespace

DateLocale DateLocale::english()
{
    DateLocale loc;
    for (std::size_t i = 0; i < 12; ++i) {
        loc.longMonthNames[i] = englishLong[i];
        loc.shortMonthNames[i] = englishShort[i];
    }
    return loc;
}

DateLocale DateLocale::fromEnvironment()
{
    return fromLocaleName(environmentLocaleName());
}

DateLocale DateLocale::fromLocaleName(const std::string& name)
{
    // English first, so a month the locale does not give still has a name, and a failed newlocale
    // returns English whole.
    DateLocale result = english();
    // LC_CTYPE from the same name tells the character set the names are
    // stored in.
    locale_t loc = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    // newlocale returns (locale_t)0 for a name it cannot make, such as a locale that is not
    // installed.
    if (loc == static_cast<locale_t>(0))
        return result;

    const char* codeset = ::nl_langinfo_l(CODESET, loc);
    // Without a codeset, "ASCII" is assumed, so only plain ASCII names come through.
    const ToUtf8 toUtf8(codeset != nullptr ? codeset : "ASCII");
    readNames(loc, toUtf8, MON_1, result.longMonthNames);
    readNames(loc, toUtf8, ABMON_1, result.shortMonthNames);
    ::freelocale(loc);
    return result;
}

} // namespace vistrel
