// Le compteur des numéros de commande, donnee/commandes.numero (à côté du journal).
//
// Première ligne : le dernier numéro donné, réservé avant chaque ajout au journal (rendu si
// l'ajout échoue). Puis une ligne par reprise : le numéro de la commande, le client, le
// changement de sa cagnotte (le crédit moins la déduction), 1 si les deux cagnottes qui
// suivent sont connues (0 sinon), sa cagnotte avant la commande et après, les réels en
// « %.9g », qui les relit au bit près. Une reprise est écrite avec la réservation de sa
// commande et retirée une fois le registre écrit : un registre tel que « avant » n'a pas reçu
// la commande, un registre tel que « après » l'a reçue.
//
// Le compteur est remplacé par renommage, si bien qu'une machine d'un partage réseau le relit
// tel que le serveur l'a (le fichier ouvert comparé à la liste du dossier), là où la taille du
// journal qu'elle garde en cache peut dater d'avant l'ajout d'une autre : jamais deux
// commandes n'ont le même numéro. Un compte qui ne peut ni lire ni écrire le compteur (ni le
// créer) numérote d'après le journal seul, sans reprise. Seul l'effacement de la reprise d'une
// caisse, la dernière ligne, se fait sur place (raccourcirCompteur) : une machine qui la verrait
// encore la trouverait faite.
#include "store/journal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* NOM_COMPTEUR = "commandes.numero";

bool lireReprise(Flux& flux, Reprises& r)
{
    int i = r.nb;
    int connue = 0;
    bool lue = convertirEntier(flux, r.numero[i]) == LECTURE_OK &&
               convertirEntier(flux, r.client[i]) == LECTURE_OK &&
               convertirReel(flux, r.changement[i]) == LECTURE_OK &&
               convertirEntier(flux, connue) == LECTURE_OK &&
               convertirReel(flux, r.avant[i]) == LECTURE_OK &&
               convertirReel(flux, r.apres[i]) == LECTURE_OK;
    r.connue[i] = connue == 1;
    return lue;
}

double d(float x)
{
    return static_cast<double>(x);
}

// Le texte du compteur, un numéro et cent reprises d'au plus 96 caractères chacune.
std::array<char, 16 + CAPACITE_REPRISES * 96> texte;

// Compose le compteur dans texte ; rend sa longueur, ou 0 s'il n'y tient pas.
std::size_t composerCompteur(const Compteur& compteur)
{
    std::size_t fait = 0;
    int n = std::snprintf(texte.data(), texte.size(), "%d\n", compteur.dernier);
    const Reprises& r = compteur.reprises;
    for (int i = 0; n >= 0 && static_cast<std::size_t>(n) < texte.size() - fait && i < r.nb; ++i) {
        fait += static_cast<std::size_t>(n);
        n = std::snprintf(texte.data() + fait, texte.size() - fait, "%d %d %.9g %d %.9g %.9g\n",
                          r.numero[i], r.client[i], d(r.changement[i]), r.connue[i] ? 1 : 0,
                          d(r.avant[i]), d(r.apres[i]));
    }
    if (n < 0 || static_cast<std::size_t>(n) >= texte.size() - fait) {
        return 0;
    }
    return fait + static_cast<std::size_t>(n);
}

} // namespace

bool trouverCompteur(const Lieu& journal, Lieu& compteur)
{
    compteur.dossier = fcntl(journal.dossier, F_DUPFD_CLOEXEC, 0);
    std::snprintf(compteur.nom.data(), compteur.nom.size(), "%s", NOM_COMPTEUR);
    return compteur.dossier >= 0;
}

bool sansCompteur(int erreur)
{
    return erreur == EACCES || erreur == EPERM || erreur == EROFS;
}

bool lireCompteur(const Lieu& lieu, Compteur& compteur)
{
    compteur = Compteur{};
    Lecture lecture(ouvrirAJour(lieu));
    if (lecture.fichier == nullptr) {
        return errno == ENOENT || sansCompteur(errno);
    }
    Flux flux = ouvrirFlux(lecture.fichier, false);
    int numero = 0;
    if (convertirEntier(flux, numero) != LECTURE_OK || numero <= 0) {
        return true;
    }
    compteur.dernier = numero;
    Reprises& r = compteur.reprises;
    while (r.nb < CAPACITE_REPRISES && lireReprise(flux, r)) {
        ++r.nb;
    }
    return true;
}

bool ecrireCompteur(const Lieu& lieu, const Compteur& compteur)
{
    std::size_t longueur = composerCompteur(compteur);
    if (longueur == 0) {
        errno = EFBIG;
        return false;
    }
    return remplacerContenu(lieu, texte.data(), longueur);
}

bool raccourcirCompteur(const Lieu& lieu, const Compteur& compteur)
{
    std::size_t longueur = composerCompteur(compteur);
    static std::array<char, sizeof texte> lu;
    int fd = openat(lieu.dossier, lieu.nom.data(),
                    O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat etat {};
    bool debut = fd >= 0 && longueur > 0 && fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode) &&
                 etat.st_size > static_cast<off_t>(longueur) &&
                 lireEnEntier(fd, lu.data(), longueur, 0) &&
                 std::memcmp(lu.data(), texte.data(), longueur) == 0;
    bool fait = debut && ftruncate(fd, static_cast<off_t>(longueur)) == 0;
    int erreur = errno;
    if (fd >= 0) {
        close(fd);
    }
    errno = erreur;
    return fait || ecrireCompteur(lieu, compteur);
}

bool noterReprise(Reprises& r, int numero, int client, float changement, bool connue, float avant,
                  float apres)
{
    if (r.nb >= CAPACITE_REPRISES) {
        return false;
    }
    r.numero[r.nb] = numero;
    r.client[r.nb] = client;
    r.changement[r.nb] = changement;
    r.connue[r.nb] = connue;
    r.avant[r.nb] = avant;
    r.apres[r.nb] = apres;
    ++r.nb;
    return true;
}

namespace {

// Garde les reprises que garde retient.
template <typename Garde>
void garderReprises(Reprises& r, Garde garder)
{
    int garde = 0;
    for (int i = 0; i < r.nb; ++i) {
        if (!garder(r.numero[i])) {
            continue;
        }
        r.numero[garde] = r.numero[i];
        r.client[garde] = r.client[i];
        r.changement[garde] = r.changement[i];
        r.connue[garde] = r.connue[i];
        r.avant[garde] = r.avant[i];
        r.apres[garde] = r.apres[i];
        ++garde;
    }
    r.nb = garde;
}

} // namespace

void retirerReprise(Reprises& reprises, int numero)
{
    garderReprises(reprises, [numero](int n) { return n != numero; });
}

void retirerReprisesDes(Reprises& reprises, int numero)
{
    garderReprises(reprises, [numero](int n) { return n < numero; });
}
