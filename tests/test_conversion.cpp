// Conversions des nombres : ce qui est accepté, la valeur lue et ce qui reste à lire.
#include "es/nombres.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Feeds short texts to convertirEntier and convertirReel and checks three results: the returned
// outcome, the destination variable and the characters left unread. Source turns a string into a
// Flux under keyboard or file rules. Each check converts first and calls reste() last, because
// reste() drains the stream. Real numbers go through verifierReel for both sets of rules, each
// with its own table, and a separate test probes the length limit.
struct Source {
    // console : les règles du clavier ; sinon celles des fichiers de données.
    explicit Source(const std::string& texte, bool console = false) : copie(texte)
    {
        // The stream reads straight from this buffer, so copie must stay unchanged and outlive
        // fichier. The size leaves out the terminating zero, so the end of the text is the end of
        // the input.
        fichier = fmemopen(copie.data(), copie.size(), "r");
        if (copie.empty()) { // fmemopen refuse un tampon vide
            std::fclose(fichier);
            // A new temporary file is at its end from the first read, which gives the same view as
            // an empty text.
            fichier = std::tmpfile();
        }
        // Has to come after the choice above, so that the Flux is tied to the FILE that stays
        // open.
        flux = ouvrirFlux(fichier, console);
    }
    ~Source() { std::fclose(fichier); }
    // A copy would close the same FILE twice, and its stream would still read the other object's
    // buffer.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Reads through the same Flux as the conversion rather than from the FILE, so the result is
    // what the next read of the program would see. It can give the text only once.
    std::string reste()
    {
        std::string texte;
        // c is an int so that EOF stays distinct from every byte value; the cast to char comes
        // only after that test.
        for (int c = lireCaractere(flux); c != EOF; c = lireCaractere(flux)) {
            texte += static_cast<char>(c);
        }
        return texte;
    }

    std::string copie;
    std::FILE* fichier = nullptr;
    Flux flux;
};

struct CasEntier {
    const char* texte;
    int issue;
    // Used only when issue is LECTURE_OK; the other cases put 0 here as a filler.
    int valeur;
    const char* reste;
};

void PrintTo(const CasEntier& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.texte);
}

class ConversionEntier : public testing::TestWithParam<CasEntier> {};

TEST_P(ConversionEntier, LitCeQuIlFautEtLaisseLeReste)
{
    const CasEntier& cas = GetParam();
    Source source(cas.texte);
    // No case expects 12345, so a conversion that writes to its destination despite failing is
    // noticed.
    int valeur = 12345;
    EXPECT_EQ(convertirEntier(source.flux, valeur), cas.issue) << cas.texte;
    if (cas.issue == LECTURE_OK) {
        EXPECT_EQ(valeur, cas.valeur) << cas.texte;
    } else {
        EXPECT_EQ(valeur, 12345) << "la destination ne doit pas changer : " << cas.texte;
    }
    EXPECT_EQ(source.reste(), cas.reste) << cas.texte;
}

// Leading blanks are consumed even on failure, but malformed text is left whole: "  -x" leaves
// "-x". An overflowing number is consumed to its last digit, so "2147483648\n" leaves only the
// line break. The values beyond the limits catch silent wrapping: 2^64 + 1 would become 1 in 64
// bits, and -21474836480 would become 0 in 32 bits. The smallest int is written as a subtraction
// because 2147483648 alone does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionEntier,
    testing::Values(
        CasEntier{"12abc\n", LECTURE_OK, 12, "abc\n"},
        CasEntier{" \n\t -4 x", LECTURE_OK, -4, " x"}, CasEntier{"+7", LECTURE_OK, 7, ""},
        CasEntier{"007\n", LECTURE_OK, 7, "\n"}, CasEntier{"2.5\n", LECTURE_OK, 2, ".5\n"},
        CasEntier{"2147483647 ", LECTURE_OK, 2147483647, " "},
        CasEntier{"-2147483648", LECTURE_OK, -2147483647 - 1, ""},
        CasEntier{"abc\n", LECTURE_ECHEC, 0, "abc\n"}, CasEntier{"  -x", LECTURE_ECHEC, 0, "-x"},
        CasEntier{"--5", LECTURE_ECHEC, 0, "--5"}, CasEntier{"- 5", LECTURE_ECHEC, 0, "- 5"},
        CasEntier{"-", LECTURE_ECHEC, 0, "-"}, CasEntier{"2147483648\n", LECTURE_ECHEC, 0, "\n"},
        CasEntier{"-2147483649", LECTURE_ECHEC, 0, ""},
        CasEntier{"-21474836480", LECTURE_ECHEC, 0, ""},
        CasEntier{"99999999999999999999 7", LECTURE_ECHEC, 0, " 7"},
        CasEntier{"18446744073709551617", LECTURE_ECHEC, 0, ""}, // 2^64 + 1
        CasEntier{"", FIN_ENTREE, 0, ""}, CasEntier{" \n\n\t", FIN_ENTREE, 0, ""}));

struct CasReel {
    const char* texte;
    int issue;
    float valeur;
    const char* reste;
};

void PrintTo(const CasReel& cas, std::ostream* os)
{
    *os << testing::PrintToString(cas.texte);
}

// La conversion d'un réel, au clavier puis dans un fichier.
void verifierReel(const CasReel& cas, bool console)
{
    Source source(cas.texte, console);
    float valeur = 12345.0F;
    EXPECT_EQ(convertirReel(source.flux, valeur), cas.issue) << cas.texte;
    // NaN differs from itself, so EXPECT_EQ could never accept it. The sign bit is compared
    // separately, which is how "-nan" is told from "nan".
    if (cas.issue == LECTURE_OK && std::isnan(cas.valeur)) {
        EXPECT_TRUE(std::isnan(valeur)) << cas.texte;
        EXPECT_EQ(std::signbit(valeur), std::signbit(cas.valeur)) << cas.texte;
    } else if (cas.issue == LECTURE_OK) {
        // Exact equality is intended: the text must give the same float as the compiler's literal,
        // as with 1.006F, with no tolerance for rounding.
        EXPECT_EQ(valeur, cas.valeur) << cas.texte;
    } else {
        EXPECT_EQ(valeur, 12345.0F) << "la destination ne doit pas changer : " << cas.texte;
    }
    EXPECT_EQ(source.reste(), cas.reste) << cas.texte;
}

class ConversionReel : public testing::TestWithParam<CasReel> {};
// A distinct fixture type is needed for the file rules, since a table applies to all the TEST_P
// bodies of its suite.
class ConversionReelFichier : public testing::TestWithParam<CasReel> {};

TEST_P(ConversionReel, LitCeQuIlFautEtLaisseLeReste)
{
    // At the keyboard a failed word stays unread, so "abc" leaves "abc", and an incomplete
    // exponent is given back: "1e+x" reads 1 and leaves "e+x". A value too large for a float is
    // refused, but its characters are consumed.
    verifierReel(GetParam(), true);
}

TEST_P(ConversionReelFichier, LitCommePourcentF)
{
    // In a file a failed word is consumed: "infini 0" leaves " 0". Overflow is no failure here, so
    // "-1e39", beyond the range of a float, reads as minus infinity.
    verifierReel(GetParam(), false);
}

constexpr float INFINI = std::numeric_limits<float>::infinity();
// The table negates this constant to get a NaN with its sign bit set, which verifierReel then
// compares.
constexpr float INDETERMINE = std::numeric_limits<float>::quiet_NaN();

// Au clavier : la virgule vaut le point, et seuls les nombres finis sont des nombres.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionReel,
    testing::Values(
        CasReel{"2,5\n", LECTURE_OK, 2.5F, "\n"}, CasReel{",5 ", LECTURE_OK, 0.5F, " "},
        CasReel{"-3,25e1", LECTURE_OK, -32.5F, ""}, CasReel{"1,5,3", LECTURE_OK, 1.5F, ",3"},
        CasReel{"1.5,3", LECTURE_OK, 1.5F, ",3"}, CasReel{"7,", LECTURE_OK, 7.0F, ""},
        CasReel{",x", LECTURE_ECHEC, 0.0F, ",x"}, CasReel{"-,", LECTURE_ECHEC, 0.0F, "-,"},
        CasReel{"1e3 ", LECTURE_OK, 1000.0F, " "}, CasReel{"1E-2", LECTURE_OK, 0.01F, ""},
        CasReel{"-.5x", LECTURE_OK, -0.5F, "x"}, CasReel{"+5.", LECTURE_OK, 5.0F, ""},
        CasReel{"1.006\n", LECTURE_OK, 1.006F, "\n"}, CasReel{"12abc", LECTURE_OK, 12.0F, "abc"},
        CasReel{"1e", LECTURE_OK, 1.0F, "e"}, CasReel{"1ex", LECTURE_OK, 1.0F, "ex"},
        CasReel{"1e+x", LECTURE_OK, 1.0F, "e+x"}, CasReel{"1e--2", LECTURE_OK, 1.0F, "e--2"},
        CasReel{"0x10", LECTURE_OK, 0.0F, "x10"}, CasReel{".", LECTURE_ECHEC, 0.0F, "."},
        CasReel{"-.x", LECTURE_ECHEC, 0.0F, "-.x"}, CasReel{"+e5", LECTURE_ECHEC, 0.0F, "+e5"},
        CasReel{"abc", LECTURE_ECHEC, 0.0F, "abc"}, CasReel{"inf", LECTURE_ECHEC, 0.0F, "inf"},
        CasReel{"nan\n", LECTURE_ECHEC, 0.0F, "nan\n"},
        CasReel{"1e999 2", LECTURE_ECHEC, 0.0F, " 2"},
        CasReel{"-1e39\n", LECTURE_ECHEC, 0.0F, "\n"}, CasReel{"", FIN_ENTREE, 0.0F, ""},
        CasReel{"\n  \n", FIN_ENTREE, 0.0F, ""}));

// Dans un fichier : la virgule arrête le nombre ; l'infini, l'indéterminé et les réels trop
// grands sont des nombres, comme pour %f.
INSTANTIATE_TEST_SUITE_P(Table, ConversionReelFichier,
                         testing::Values(CasReel{"2,5\n", LECTURE_OK, 2.0F, ",5\n"},
                                         CasReel{",5", LECTURE_ECHEC, 0.0F, ",5"},
                                         CasReel{"1.25 ", LECTURE_OK, 1.25F, " "},
                                         CasReel{"inf 0", LECTURE_OK, INFINI, " 0"},
                                         CasReel{"-INF\n", LECTURE_OK, -INFINI, "\n"},
                                         CasReel{"Infinity 1", LECTURE_OK, INFINI, " 1"},
                                         CasReel{"nan 0", LECTURE_OK, INDETERMINE, " 0"},
                                         CasReel{"-nan 0", LECTURE_OK, -INDETERMINE, " 0"},
                                         CasReel{"nan(12) 0", LECTURE_OK, INDETERMINE, " 0"},
                                         CasReel{"1e999 2", LECTURE_OK, INFINI, " 2"},
                                         CasReel{"-1e39\n", LECTURE_OK, -INFINI, "\n"},
                                         CasReel{"infini 0", LECTURE_ECHEC, 0.0F, " 0"},
                                         CasReel{"abc", LECTURE_ECHEC, 0.0F, ""}));

// La limite de longueur d'un réel, à sa frontière : « 1. » suivi de zéros vaut 1 quelle que
// soit sa longueur, si bien que seule la limite peut le refuser.
TEST(ConversionReel, LaLongueurMaximaleEstDeCentVingtHuitCaracteres)
{
    // Two characters plus 126 zeros make exactly 128, the longest text accepted.
    std::string limite = "1." + std::string(126, '0');
    Source accepte(limite + " 3");
    float valeur = 0.0F;
    EXPECT_EQ(convertirReel(accepte.flux, valeur), LECTURE_OK);
    EXPECT_EQ(valeur, 1.0F);
    EXPECT_EQ(accepte.reste(), " 3");

    // One more zero makes 129 characters. The number is refused but consumed entirely, so the next
    // read starts at " 3" and not in the middle of the zeros.
    Source refuse(limite + "0 3");
    // Clears the 1 left by the accepted case; otherwise a refused conversion that still stored 1
    // would go unnoticed.
    valeur = 0.0F;
    EXPECT_EQ(convertirReel(refuse.flux, valeur), LECTURE_ECHEC);
    EXPECT_EQ(valeur, 0.0F);
    EXPECT_EQ(refuse.reste(), " 3");
}

} // namespace
