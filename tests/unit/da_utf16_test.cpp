#include "da_utf16.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spesa {
namespace {

struct caso_utf16 {
    const char* nome;
    std::u16string unita;
    std::string atteso;
    bool finita;  // ended by Ctrl+Z
};

// The units read in pieces as the console may give them, cut at the given
// places, then the end of input.
std::string converti_a_pezzi(const std::u16string& unita, const std::vector<std::size_t>& tagli, bool& finita) {
    da_utf16 conversione;
    std::string fuori;
    std::size_t da = 0;
    std::vector<std::size_t> fino = tagli;
    fino.push_back(unita.size());
    for (const std::size_t a : fino) {
        // The room that the header promises is enough: a unit's worth more
        // is there only so that a conversion that broke the promise is
        // reported, not written past the string.
        const std::size_t promessi = (a - da) * da_utf16::byte_per_unita;
        std::string pezzo(promessi + da_utf16::byte_per_unita, '\0');
        const std::size_t scritti = conversione.converti(std::u16string_view(unita).substr(da, a - da), pezzo.data());
        EXPECT_LE(scritti, promessi) << "more bytes than byte_per_unita a unit";
        pezzo.resize(scritti);
        fuori += pezzo;
        da = a;
    }
    std::string resto(da_utf16::byte_per_unita, '\0');
    resto.resize(conversione.chiudi(resto.data()));
    finita = conversione.finita();
    return fuori + resto;
}

TEST(da_utf16, ogni_caso_a_ogni_taglio) {
    const std::vector<caso_utf16> casi = {
        {"ascii, CR LF becomes LF", u"latte 1.5\r\n", "latte 1.5\n", false},
        {"two letters that the bytes read would both turn into 0x00", u"caff\u00e8 caff\u00e9\r\n",
         "caff\xc3\xa8 caff\xc3\xa9\n", false},
        {"three bytes", u"\u20ac", "\xe2\x82\xac", false},
        {"a surrogate pair", u"\U0001F600!", "\xf0\x9f\x98\x80!", false},
        // The ends of the planes past the first: the first letter of four
        // bytes, one whose lead byte needs bit 17, and the last.
        {"U+10000", u"\U00010000", "\xf0\x90\x80\x80", false},
        {"U+20BB7", u"\U00020BB7", "\xf0\xa0\xae\xb7", false},
        {"U+10FFFF, whose second half is the last", u"\U0010FFFF", "\xf4\x8f\xbf\xbf", false},
        // Each side of every limit: the last and first letter of each length
        // of UTF-8, the letters just outside the halves, and each half's
        // first and last unit in a pair and alone.
        {"the letters at the limits of the lengths", u"\x7f\x80\u07ff\u0800\ud7ff\ue000\uffff",
         "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", false},
        {"the last first half with the first second half", u"\xdbff\xdc00", "\xf4\x8f\xb0\x80", false},
        {"the first first half with the last second half", u"\xd800\xdfff", "\xf0\x90\x8f\xbf", false},
        {"the ends of the halves alone, an a (0x61) between", u"\xdc00\xdfff\x61\xdbff",
         "\xef\xbf\xbd\xef\xbf\xbd\x61\xef\xbf\xbd", false},
        {"a lone first half", u"a\xd83dz", "a\xef\xbf\xbdz", false},
        // The most that one unit gives: a lone first half held from the read
        // before, then a letter of three bytes.
        {"a lone first half, then a letter of three bytes", u"\xd83d\u20ac", "\xef\xbf\xbd\xe2\x82\xac", false},
        {"a lone second half", u"a\xde00z", "a\xef\xbf\xbdz", false},
        {"the last first half twice, then a second half", u"\xdbff\xdbff\xdc00", "\xef\xbf\xbd\xf4\x8f\xb0\x80", false},
        {"two first halves, then a pair's second", u"\xd83d\xd83d\xde00", "\xef\xbf\xbd\xf0\x9f\x98\x80", false},
        {"a first half at the end of input", u"a\xd83d", "a\xef\xbf\xbd", false},
        {"a CR alone stays", u"a\rb\r", "a\rb\r", false},
        {"CR CR LF", u"\r\r\n", "\r\n", false},
        {"Ctrl+Z at the start of the input", u"\x1a\r\n", "", true},
        {"Ctrl+Z at the start of a line; nothing after it is read", u"pane\r\n\x1a\r\nlatte\r\n", "pane\n", true},
        {"Ctrl+Z after an LF alone", u"pane\n\x1a", "pane\n", true},
        {"Ctrl+Z inside a line is a byte", u"a\x1az\r\n", "a\x1az\n", false},
        {"Ctrl+Z after a lone CR is inside a line", u"a\r\x1a", "a\r\x1a", false},
        {"even when the CR starts the line", u"\n\r\x1a", "\n\r\x1a", false},
        {"a first half, then Ctrl+Z at a line's start", u"\n\xd83d\x1a", "\n\xef\xbf\xbd\x1a", false},
    };
    for (const auto& c : casi) {
        // Whole, one unit at a time, and cut once at every place.
        std::vector<std::vector<std::size_t>> modi = {{}};
        std::vector<std::size_t> ogni;
        for (std::size_t i = 1; i < c.unita.size(); ++i) {
            ogni.push_back(i);
            modi.push_back({i});
        }
        modi.push_back(ogni);
        for (const auto& tagli : modi) {
            bool finita = false;
            EXPECT_EQ(converti_a_pezzi(c.unita, tagli, finita), c.atteso) << c.nome << ", cut in " << tagli.size() + 1;
            EXPECT_EQ(finita, c.finita) << c.nome;
        }
    }
}

}  // namespace
}  // namespace spesa
