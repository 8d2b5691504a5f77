// Les codes des clients et leur fichier donnee/codes.txt.
//
// Une ligne par client qui a un code : son numéro, une espace, le hachage de son code tel que
// crypt(3) l'écrit (la méthode par défaut de libcrypt, yescrypt « $y$ » sur Debian, et son
// sel, choisis par crypt_gensalt), une espace, ses échecs d'affilée à une borne, un saut de
// ligne. Le fichier s'écrit comme les autres fichiers de données (verrou, liens, écriture
// sûre), sans droits pour les autres comptes. Un code n'est jamais écrit, ni au journal, qui
// ne dit que « code donné », « code faux » et « blocage ».
#include "store/codes.hpp"
#include "store/commandes.hpp"
#include "store/sauvegarde.hpp"
#include "store/tenue.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <crypt.h>
#include <sys/random.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t LONGUEUR_HACHAGE = CRYPT_OUTPUT_SIZE;
using Hachage = std::array<char, LONGUEUR_HACHAGE>;

struct TableCodes {
    ColonneEntiers numero{};
    std::array<Hachage, CAPACITE_TABLE> hachage{};
    ColonneEntiers echecs{};
    int nb = 0;
};

struct LigneCode {
    int numero = 0;
    Hachage hachage{};
    int echecs = 0;
};

template <typename Entier, typename Texte>
struct VueCodes {
    std::span<Entier> numero;
    std::span<Texte> hachage;
    std::span<Entier> echecs;

    [[nodiscard]] int hauteur() const
    {
        return static_cast<int>(std::min({numero.size(), hachage.size(), echecs.size()}));
    }
    [[nodiscard]] LigneCode ligne(int i) const { return {numero[i], hachage[i], echecs[i]}; }
    void poser(int i, const LigneCode& l) const
    {
        numero[i] = l.numero;
        hachage[i] = l.hachage;
        echecs[i] = l.echecs;
    }
};

VueCodes<int, Hachage> colonnes(TableCodes& t)
{
    return {t.numero, t.hachage, t.echecs};
}

// Un enregistrement « entier mot entier » ; le mot sans blanc, d'au plus LONGUEUR_HACHAGE - 1.
int lireCode(Flux& flux, LigneCode& l)
{
    int issue = convertirEntier(flux, l.numero);
    if (issue != LECTURE_OK) {
        return issue;
    }
    int c = lireCaractere(flux);
    while (c == ' ' || c == '\t') {
        c = lireCaractere(flux);
    }
    std::size_t n = 0;
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && n + 1 < l.hachage.size()) {
        l.hachage[n++] = static_cast<char>(c);
        c = lireCaractere(flux);
    }
    l.hachage[n] = '\0';
    rendreCaractere(flux, c);
    return n > 0 && l.hachage[0] == '$' && convertirEntier(flux, l.echecs) == LECTURE_OK
               ? LECTURE_OK
               : LECTURE_ECHEC;
}

struct FormatCodes {
    using Table = TableCodes;
    using Ligne = LigneCode;
    static constexpr const char* chemin = CHEMIN_CODES;
    static constexpr auto lireLigne = lireCode;

    static void ecrire(std::FILE* fichier, const Table& t)
    {
        for (int i = 0; i < t.nb; ++i) {
            auto k = static_cast<std::size_t>(i);
            std::fprintf(fichier, "%d %s %d\n", t.numero[k], t.hachage[k].data(), t.echecs[k]);
        }
    }
};

// Le masque des fichiers créés le temps d'une écriture des codes : rien pour les autres.
struct MasquePrive {
    mode_t ancien;
    MasquePrive() : ancien(umask(0)) { umask(ancien | 007); }
    MasquePrive(const MasquePrive&) = delete;
    MasquePrive& operator=(const MasquePrive&) = delete;
    ~MasquePrive() { umask(ancien); }
};

// Six chiffres tirés au hasard, sans biais. Faux si getrandom ne sert pas.
bool tirerCode(Code& code)
{
    constexpr std::uint32_t limite = 4294000000U; // le plus grand multiple de 10^6 sous 2^32
    for (;;) {
        std::uint32_t tirage = 0;
        ssize_t n = getrandom(&tirage, sizeof tirage, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof tirage)) {
            return false;
        }
        if (tirage < limite) {
            std::snprintf(code.data(), code.size(), "%06u", tirage % 1000000U);
            return true;
        }
    }
}

// Le hachage de code par la méthode par défaut de libcrypt. Faux si libcrypt ne sert pas, ou
// rend autre chose qu'un hachage « $…$ ».
bool hacherCode(const Code& code, Hachage& hachage)
{
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> sel{};
    static crypt_data donnees; // grandes : hors de la pile
    donnees = crypt_data{};
    if (crypt_gensalt_rn(nullptr, 0, nullptr, 0, sel.data(), static_cast<int>(sel.size())) ==
            nullptr ||
        sel[0] != '$') {
        return false;
    }
    const char* h = crypt_rn(code.data(), sel.data(), &donnees, sizeof donnees);
    if (h == nullptr || h[0] != '$' || std::strlen(h) + 1 > hachage.size()) {
        return false;
    }
    std::snprintf(hachage.data(), hachage.size(), "%s", h);
    return true;
}

bool codeJuste(const char* code, const Hachage& hachage)
{
    static crypt_data donnees;
    donnees = crypt_data{};
    const char* h = crypt_rn(code, hachage.data(), &donnees, sizeof donnees);
    return h != nullptr && h[0] == '$' && std::strcmp(h, hachage.data()) == 0;
}

// Note l'événement du client au journal : « code », « codefaux » (avec ses échecs),
// « blocage ».
void noter(const char* mot, int numClient, int echecs, const Verrou* tenu)
{
    std::array<char, TAILLE_DATE> date{};
    dater(date);
    std::array<char, 96> corps{};
    int n = echecs > 0 ? std::snprintf(corps.data(), corps.size(), "%s %d %s %d", mot, numClient,
                                       date.data(), echecs)
                       : std::snprintf(corps.data(), corps.size(), "%s %d %s", mot, numClient,
                                       date.data());
    if (n > 0 && !noterEvenement(corps.data(), static_cast<std::size_t>(n), tenu)) {
        afficherErreur("magasin : %s : %s : l'événement « %s » du client %d n'y est pas.\n",
                       CHEMIN_COMMANDES, raisonSysteme(errno), mot, numClient);
    }
}

int trouverCode(const TableCodes& t, int numero)
{
    for (int i = 0; i < t.nb; ++i) {
        if (t.numero[static_cast<std::size_t>(i)] == numero) {
            return i;
        }
    }
    return INTROUVABLE;
}

} // namespace

CodeDonne donnerCode(int numClient, Code& code, int& erreur)
{
    erreur = 0;
    bool present = false;
    if (!clientAuRegistre(numClient, present)) {
        erreur = errno;
        return CodeDonne::RegistreIlisible;
    }
    if (!present) {
        return CodeDonne::ClientAbsent;
    }
    Hachage hachage{};
    if (!tirerCode(code) || !hacherCode(code, hachage)) {
        erreur = errno;
        return CodeDonne::HasardRate;
    }
    Verrou verrou;
    const Verrou* tenu = verrouillerDonnees(verrou, CHEMIN_CODES) ? &verrou : nullptr;
    auto fusion = [&](TableCodes& t, bool, bool&, CompteRendu&) {
        int i = trouverCode(t, numClient);
        if (i == INTROUVABLE && t.nb >= CAPACITE_TABLE) {
            return false;
        }
        auto k = static_cast<std::size_t>(i == INTROUVABLE ? t.nb++ : i);
        t.numero[k] = numClient;
        t.hachage[k] = hachage;
        t.echecs[k] = 0;
        return true;
    };
    MasquePrive masque;
    CompteRendu compteRendu;
    Enregistrement issue = sauvegarder<FormatCodes>(fusion, compteRendu, nullptr, nullptr, tenu);
    if (issue != Enregistrement::Fait) {
        erreur = issue == Enregistrement::Rate ? compteRendu.erreur : ENOSPC;
        return CodeDonne::NonEnregistre;
    }
    noter("code", numClient, 0, tenu);
    return CodeDonne::Donne;
}

Verdict verifierCode(int numClient, const char* code, int& echecs)
{
    Verrou verrou;
    const Verrou* tenu = verrouillerDonnees(verrou, CHEMIN_CODES) ? &verrou : nullptr;
    Verdict verdict = Verdict::SansCode;
    echecs = 0;
    auto fusion = [&](TableCodes& t, bool, bool&, CompteRendu&) {
        int i = trouverCode(t, numClient);
        if (i == INTROUVABLE) {
            return true;
        }
        auto k = static_cast<std::size_t>(i);
        if (t.echecs[k] >= ECHECS_MAX) {
            verdict = Verdict::Bloque;
        } else if (codeJuste(code, t.hachage[k])) {
            verdict = Verdict::Juste;
            t.echecs[k] = 0;
        } else {
            verdict = Verdict::Faux;
            ++t.echecs[k];
        }
        echecs = t.echecs[k];
        return true;
    };
    MasquePrive masque;
    CompteRendu compteRendu;
    if (sauvegarder<FormatCodes>(fusion, compteRendu, nullptr, nullptr, tenu) !=
        Enregistrement::Fait) {
        return Verdict::Illisible; // un échec qu'on ne peut pas compter ne laisse pas essayer
    }
    if (verdict == Verdict::Faux) {
        noter("codefaux", numClient, echecs, tenu);
        if (echecs >= ECHECS_MAX) {
            noter("blocage", numClient, 0, tenu);
        }
    }
    return verdict;
}
