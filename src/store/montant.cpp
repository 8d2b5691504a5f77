// Les montants exacts du journal : des centimes en base 10^9, signe à part.
#include "store/montant.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Amounts are read from text into base 10^9 tranches, added or compared there without rounding,
// and written back as text. The addition and the comparison rely on two rules that the reader sets
// up and the other functions keep: every tranche stays below BASE, and zero is never negative.
constexpr std::uint32_t BASE = 1000000000U;
constexpr std::size_t CHIFFRES = std::size_t{9} * TRANCHES_MONTANT;

// -1, 0 ou 1 selon que |a| est plus petit, égal ou plus grand que |b|.
int comparerGrandeurs(const Montant& a, const Montant& b)
{
    for (int i = TRANCHES_MONTANT - 1; i >= 0; --i) {
        auto k = static_cast<std::size_t>(i);
        if (a.tranches[k] != b.tranches[k]) {
            return a.tranches[k] < b.tranches[k] ? -1 : 1;
        }
    }
    return 0;
}

bool estNul(const Montant& m)
{
    return std::all_of(m.tranches.begin(), m.tranches.end(),
                       [](std::uint32_t t) { return t == 0; });
}

} // namespace

bool lireMontant(const char* texte, std::size_t longueur, Montant& montant)
{
    montant = Montant{};
    bool negatif = longueur > 0 && texte[0] == '-';
    std::size_t debut = negatif ? 1 : 0;
    // The length tests come first: they keep the unsigned subtraction from wrapping and
    // texte[longueur - 3] inside the text. At least one digit must precede the point.
    if (longueur < debut + 4 || longueur - debut - 1 > CHIFFRES || texte[longueur - 3] != '.') {
        return false;
    }
    // Les chiffres, du dernier au premier, le point sauté.
    std::size_t rang = 0;
    for (std::size_t i = longueur; i-- > debut;) {
        if (i == longueur - 3) {
            continue;
        }
        if (texte[i] < '0' || texte[i] > '9') {
            return false;
        }
        std::uint32_t puissance = 1;
        for (std::size_t k = 0; k < rang % 9; ++k) {
            puissance *= 10;
        }
        // rang counts digits from the right, without the point: in "12.34", 4, 3, 2 and 1 have
        // ranks 0 to 3, so tranche 0 becomes 1234.
        montant.tranches[rang / 9] += static_cast<std::uint32_t>(texte[i] - '0') * puissance;
        ++rang;
    }
    // "-0.00" is read as plain zero.
    montant.negatif = negatif && !estNul(montant);
    return true;
}

bool ajouterMontant(Montant& a, const Montant& b)
{
    Montant s;
    if (a.negatif == b.negatif) {
        std::uint32_t retenue = 0;
        for (std::size_t i = 0; i < s.tranches.size(); ++i) {
            std::uint64_t somme = std::uint64_t{a.tranches[i]} + b.tranches[i] + retenue;
            s.tranches[i] = static_cast<std::uint32_t>(somme % BASE);
            retenue = static_cast<std::uint32_t>(somme / BASE);
        }
        // A carry out of the top tranche means more than 54 digits; a has not been written yet.
        if (retenue != 0) {
            return false;
        }
        s.negatif = a.negatif;
    } else {
        // Taking the smaller magnitude from the larger leaves no borrow at the end: 5.00 + -7.50
        // computes 750 - 500 and takes the sign of -7.50.
        bool aPlusGrand = comparerGrandeurs(a, b) >= 0;
        const Montant& grand = aPlusGrand ? a : b;
        const Montant& petit = aPlusGrand ? b : a;
        std::int64_t emprunt = 0;
        for (std::size_t i = 0; i < s.tranches.size(); ++i) {
            std::int64_t difference =
                std::int64_t{grand.tranches[i]} - std::int64_t{petit.tranches[i]} - emprunt;
            emprunt = difference < 0 ? 1 : 0;
            // A borrow adds BASE back: 0 - 1 gives 999999999 and takes 1 from the next tranche.
            s.tranches[i] = static_cast<std::uint32_t>(difference + emprunt * BASE);
        }
        s.negatif = grand.negatif && !estNul(s);
    }
    a = s;
    return true;
}

Montant oppose(const Montant& m)
{
    Montant o = m;
    o.negatif = !m.negatif && !estNul(m);
    return o;
}

bool memeMontant(const Montant& a, const Montant& b)
{
    // Comparing the fields is enough because each value has a single representation.
    return a.negatif == b.negatif && a.tranches == b.tranches;
}

const char* ecrireMontant(const Montant& m, TexteMontant& texte)
{
    // Les centimes en chiffres, sans zéros de tête mais au moins trois.
    std::array<char, CHIFFRES + 1> chiffres{};
    std::size_t fait = 0;
    for (int i = TRANCHES_MONTANT - 1; i >= 0; --i) {
        // The padding to nine digits keeps the zeros inside a number; without it, tranches 1 and 5
        // would read as 15.
        int n = std::snprintf(chiffres.data() + fait, chiffres.size() - fait, "%09u",
                              m.tranches[static_cast<std::size_t>(i)]);
        fait += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::size_t debut = 0;
    while (debut + 3 < fait && chiffres[debut] == '0') {
        ++debut;
    }
    // For 1234 centimes, debut stops at 50 of 54, leaving two whole digits: "12.34". Zero keeps
    // "000" and gives "0.00".
    std::size_t entiers = fait - debut - 2;
    std::snprintf(texte.data(), texte.size(), "%s%.*s.%s", m.negatif ? "-" : "",
                  static_cast<int>(entiers), chiffres.data() + debut,
                  chiffres.data() + debut + entiers);
    return texte.data();
}
