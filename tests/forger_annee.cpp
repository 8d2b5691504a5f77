// Écrit sur la sortie standard le journal chaîné d'une année d'un magasin très fréquenté :
// N jours de 1 000 commandes à partir du 1er janvier 2026, chaque jour clos, chaque mois et
// l'année aussi quand ils finissent. Les empreintes sont calculées ici, du texte, avec libmd.
// Usage : forger_annee [JOURS]   (365 par défaut)
#include <sha2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The running state of the chain: 64 zeros before the first record, then the digest of the last
// record written. The order of calls to ecrire is therefore part of the result, and main closes a
// day before its month and the month before its year.
std::string precedente(64, '0');

bool ecrire(const std::string& corps)
{
    std::string texte = precedente + " " + corps;
    // Room for 64 hexadecimal digits and the final NUL that SHA256Data writes.
    std::array<char, SHA256_DIGEST_STRING_LENGTH> hex{};
    SHA256Data(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size(), hex.data());
    precedente = hex.data();
    return std::printf("%s %s\n", corps.c_str(), hex.data()) > 0;
}

// Works on whole centimes so that sums stay exact: 8320 gives 83.20 and 5 gives 0.05. Amounts are
// expected to be non-negative, since the remainder would carry its own minus sign.
std::string euros(long long centimes)
{
    std::array<char, 32> t{};
    std::snprintf(t.data(), t.size(), "%lld.%02lld", centimes / 100, centimes % 100);
    return t.data();
}

struct Sommes {
    long long nb = 0;
    long long total = 0;
    long long deduit = 0;
};

std::string cloture(const char* niveau, const std::string& periode, const std::string& date,
                    const Sommes& s, long long perpetuel)
{
    return "cloture " + std::string(niveau) + " " + periode + " " + date + " " +
           std::to_string(s.nb) + " " + euros(s.total) + " " + euros(s.deduit) + " 0.00 0.00 " +
           euros(perpetuel);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number gives 0 days, so only the heading and the opening chain record
    // come out.
    int jours = argc > 1 ? std::atoi(argv[1]) : 365;
    std::printf("# magasin : journal des commandes, format 2\n");
    ecrire("chaine 2 2026-01-01T08:00:00+0100 0 0.00");
    long long numero = 0;
    long long perpetuel = 0;
    Sommes mois;
    Sommes annee;
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 1;
    t.tm_hour = 12;
    // The day may run past the end of the month; mktime turns 32 January into 1 February.
    for (int j = 0; j < jours; ++j, ++t.tm_mday) {
        std::mktime(&t);
        std::array<char, 16> jour{};
        std::strftime(jour.data(), jour.size(), "%Y-%m-%d", &t);
        Sommes duJour;
        for (int k = 0; k < 1000; ++k) {
            std::array<char, 160> ligne{};
            std::snprintf(ligne.data(), ligne.size(),
                          "%lld %sT%02d:%02d:%02d+0100 %d 2 83.20 8.32 5.00 101 3 1.50 2.00 "
                          "25.00 102 2 0.50 0.30 4.10",
                          ++numero, jour.data(), 8 + k / 100, (k / 2) % 60, k % 60, 1 + k % 90);
            ecrire(ligne.data());
            ++duJour.nb;
            // In centimes, these must match the 83.20 and 5.00 written in the order line above.
            duJour.total += 8320;
            duJour.deduit += 500;
            perpetuel += 8320;
        }
        std::string date = std::string(jour.data()) + "T20:00:00+0100";
        ecrire(cloture("jour", jour.data(), date, duJour, perpetuel));
        mois.nb += duJour.nb;
        mois.total += duJour.total;
        mois.deduit += duJour.deduit;
        // A copy, so that looking one day ahead does not advance the loop's own date.
        std::tm lendemain = t;
        ++lendemain.tm_mday;
        std::mktime(&lendemain);
        if (lendemain.tm_mon != t.tm_mon) {
            ecrire(cloture("mois", std::string(jour.data(), 7), date, mois, perpetuel));
            // The year is fed only by closed months, so December must be added before the year
            // test below.
            annee.nb += mois.nb;
            annee.total += mois.total;
            annee.deduit += mois.deduit;
            mois = Sommes{};
        }
        if (lendemain.tm_year != t.tm_year) {
            ecrire(cloture("annee", std::string(jour.data(), 4), date, annee, perpetuel));
        }
    }
    // Results of ecrire are ignored in the loop; a failed write remains visible in ferror and
    // gives status 1.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
