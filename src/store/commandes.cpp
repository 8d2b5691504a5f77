// Le journal des commandes et son fichier donnee/commandes.txt.
//
// Un journal neuf commence par une ligne d'en-tête qui dit son format (ENTETE_JOURNAL) ; un
// journal sans elle est au format 1 ; un journal d'un autre format n'est ni complété ni lu.
// Puis une ligne par commande, champs séparés par une espace : le numéro, la date
// (AAAA-MM-JJTHH:MM:SS+hhmm, heure locale de l'ajout), le client, le nombre de lignes du
// panier, le prix total à payer, le crédit et la déduction portés au registre, puis, pour
// chaque ligne du panier dans son ordre, la référence, la quantité et le poids, le volume et
// le prix unitaires ; un saut de ligne. Les réels à deux décimales, sans locale. Le numéro
// suit celui de la dernière ligne qui commence par un entier positif (1 pour un journal neuf),
// ou, s'il est plus grand, celui du compteur.
//
// Le compteur, commandes.numero à côté du journal (store/compteur.cpp), garde le dernier
// numéro donné : une caisse tuée entre la réservation et l'ajout laisse un numéro sans
// commande. Un journal archivé (renommé) laisse le compteur : la numérotation continue.
//
// Le fichier ne fait que grandir : chaque ajout se fait sous le verrou des sauvegardes, par
// une seule écriture de toute la ligne sur un descripteur en O_APPEND, puis mise sur disque.
// Une dernière ligne sans son saut de ligne (un ajout coupé) est retirée avant l'ajout
// suivant. Le programme ne le renomme, ne le copie ni ne l'efface jamais : l'archiver est
// l'affaire du magasin. Les liens et les fichiers spéciaux suivent la règle des fichiers de
// données.
#include "store/commandes.hpp"
#include "store/chaine.hpp"
#include "store/fichier.hpp"
#include "store/journal.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TAILLE_BLOC = 4096;
constexpr int TAILLE_NUMERO = 16; // assez pour lire le numéro au début d'une ligne
constexpr off_t TAILLE_RECHERCHE = off_t{64} * 1024; // un bloc lu d'un coup en cherchant le numéro

// Une ligne : 7 champs, puis 5 par ligne du panier, chacun d'au plus 48 caractères.
constexpr std::size_t TAILLE_LIGNE = std::size_t{7 + 5 * CAPACITE_TABLE} * 48;
// Une commande, et ce qui la précède : l'en-tête, le début de la chaîne, trois clôtures.
std::array<char, TAILLE_LIGNE + 2048> tamponLigne;

// Le descripteur du journal cible, ouvert en ajout, créé s'il manque (cree le dit) ; -1,
// errno posé (EISDIR pour un dossier, EINVAL pour un autre fichier spécial).
int ouvrirEnAjout(const Lieu& cible, bool& cree)
{
    constexpr int options = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* nom = cible.nom.data();
    int fd = openat(cible.dossier, nom, options | O_CREAT | O_EXCL, DROITS_NOUVEAU);
    cree = fd >= 0;
    if (fd >= 0) {
        donnerDroitsNouveaux(fd, cible.dossier);
    } else if (errno == EEXIST) {
        fd = openat(cible.dossier, nom, options);
    }
    struct stat etat {};
    if (fd >= 0 && (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode))) {
        int erreur = S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = erreur;
        return -1;
    }
    return fd;
}

// Un journal que l'ajout vient de créer et qu'il n'a pas pu commencer (sa tête en attend un
// autre) est retiré : un journal vide ne doit pas faire croire que le bon est là.
void retirerJournalCree(int fd, const Lieu& cible, bool cree)
{
    struct stat etat {};
    int erreur = errno;
    if (cree && fstat(fd, &etat) == 0 && etat.st_size == 0) {
        unlinkat(cible.dossier, cible.nom.data(), 0);
    }
    errno = erreur;
}

// Met dans lignes la longueur des lignes entières avant fin (jusqu'au dernier saut de ligne
// compris ; 0 s'il n'y en a pas). Faux, errno posé, si le journal ne se lit pas.
bool lignesEntieres(int fd, off_t fin, off_t& lignes)
{
    std::array<char, TAILLE_BLOC> bloc{};
    while (fin > 0) {
        off_t debut = fin > TAILLE_BLOC ? fin - TAILLE_BLOC : 0;
        if (!lireEnEntier(fd, bloc.data(), static_cast<std::size_t>(fin - debut), debut)) {
            return false;
        }
        for (off_t i = fin - debut - 1; i >= 0; --i) {
            if (bloc[static_cast<std::size_t>(i)] == '\n') {
                lignes = debut + i + 1;
                return true;
            }
        }
        fin = debut;
    }
    lignes = 0;
    return true;
}

// La longueur du journal sans une dernière ligne coupée (sans son saut de ligne), qu'un
// ajout interrompu a laissée ; sa taille dans taille. -1, errno posé, s'il ne se lit pas.
off_t longueurEntiere(int fd, off_t& taille)
{
    struct stat etat {};
    if (fstat(fd, &etat) != 0) {
        return -1;
    }
    taille = etat.st_size;
    char dernier = '\n';
    if (taille > 0 && !lireEnEntier(fd, &dernier, 1, taille - 1)) {
        return -1;
    }
    off_t lignes = taille;
    if (dernier != '\n' && !lignesEntieres(fd, taille, lignes)) {
        return -1;
    }
    return lignes;
}

// Retire une dernière ligne coupée ; rend la longueur du journal ainsi réparé, ou -1, errno
// posé.
off_t reparerFin(int fd)
{
    off_t taille = 0;
    off_t lignes = longueurEntiere(fd, taille);
    if (lignes < 0 || (lignes < taille && ftruncate(fd, lignes) != 0)) {
        return -1;
    }
    return lignes;
}

// Le numéro au début du texte t, de longueur n (arrêté à son saut de ligne et à
// TAILLE_NUMERO octets), ou 0 s'il n'en a pas.
int numeroEnDebut(const char* t, std::size_t n)
{
    n = std::min<std::size_t>(n, TAILLE_NUMERO);
    const void* saut = std::memchr(t, '\n', n);
    if (saut != nullptr) {
        n = static_cast<std::size_t>(static_cast<const char*>(saut) - t);
    }
    if (n == 0 || t[0] < '0' || t[0] > '9') {
        return 0;
    }
    Flux flux = ouvrirTexte(t, n);
    int numero = 0;
    return convertirEntier(flux, numero) == LECTURE_OK && numero > 0 ? numero : 0;
}

// Le numéro de la dernière ligne numérotée d'un journal de longueur taille, lu depuis sa
// fin par blocs : une fin de milliers de lignes vides ne coûte qu'une lecture par bloc. 0
// s'il n'y en a pas ; -1 sur erreur.
int dernierNumero(int fd, off_t taille)
{
    // Chaque bloc est lu avec l'octet d'avant (un saut de ligne ouvre-t-il le bloc ?) et de
    // quoi finir un numéro qui déborde sur le bloc suivant.
    static std::array<char, 1 + TAILLE_RECHERCHE + TAILLE_NUMERO> bloc;
    for (off_t fin = taille; fin > 0;) {
        off_t debut = std::max<off_t>(0, fin - TAILLE_RECHERCHE);
        off_t lecture = debut > 0 ? debut - 1 : 0;
        off_t limite = std::min<off_t>(taille, fin + TAILLE_NUMERO);
        if (!lireEnEntier(fd, bloc.data(), static_cast<std::size_t>(limite - lecture), lecture)) {
            return -1;
        }
        for (off_t p = fin - 1; p >= debut; --p) {
            const char* ici = bloc.data() + (p - lecture);
            if (p == 0 || ici[-1] == '\n') {
                int numero = numeroEnDebut(ici, static_cast<std::size_t>(limite - p));
                if (numero > 0) {
                    return numero;
                }
            }
        }
        fin = debut;
    }
    return 0;
}

} // namespace

void dater(std::array<char, TAILLE_DATE>& date)
{
    std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&maintenant, &local) == nullptr ||
        std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S%z", &local) == 0) {
        std::snprintf(date.data(), date.size(), "0000-00-00T00:00:00+0000");
    }
}

namespace {

double d(float x)
{
    return static_cast<double>(x);
}

// Les champs de la commande depuis son client (le client, le nombre de lignes, les trois
// montants, puis chaque ligne) dans debut, de taille place ; rend leur longueur, ou 0 s'ils
// n'y tiennent pas (saut de ligne final compris).
std::size_t composerDetail(const Commande& c, char* debut, std::size_t place)
{
    std::size_t fait = 0;
    int n = std::snprintf(debut, place, "%d %d %.2f %.2f %.2f", c.numClient, c.nb, d(c.total),
                          c.credit, c.deduit);
    for (int i = 0; n >= 0 && static_cast<std::size_t>(n) < place - fait && i < c.nb; ++i) {
        fait += static_cast<std::size_t>(n);
        const LigneCommande& l = c.lignes[i];
        n = std::snprintf(debut + fait, place - fait, " %d %d %.2f %.2f %.2f", l.ref, l.quantite,
                          d(l.poids), d(l.volume), d(l.prix));
    }
    if (n >= 0 && c.paiement && static_cast<std::size_t>(n) < place - fait) {
        fait += static_cast<std::size_t>(n);
        n = std::snprintf(debut + fait, place - fait, " paiement");
    }
    if (n < 0 || static_cast<std::size_t>(n) + 1 >= place - fait) {
        return 0;
    }
    return fait + static_cast<std::size_t>(n);
}

// Le corps de l'enregistrement de la commande (sans son empreinte) dans corps ; rend sa
// longueur, ou 0 s'il n'y tient pas.
std::size_t composerCorps(const Commande& c, std::array<char, TAILLE_LIGNE>& corps)
{
    int n = std::snprintf(corps.data(), corps.size(), "%d %s ", c.numero, c.date.data());
    if (n < 0 || static_cast<std::size_t>(n) >= corps.size()) {
        return 0;
    }
    auto debut = static_cast<std::size_t>(n);
    std::size_t detail = composerDetail(c, corps.data() + debut, corps.size() - debut);
    return detail == 0 ? 0 : debut + detail;
}

// Toute la ligne en une écriture, puis sur disque ; sur échec, le journal est ramené à
// taille. Une écriture courte (disque plein, taille limite) est poursuivie, pour en connaître
// la raison ou la finir : sous le verrou, aucun autre ajout ne s'y glisse. Faux, errno posé.
bool ecrireLigne(int fd, off_t taille, const char* texte, std::size_t longueur)
{
    std::size_t fait = 0;
    while (fait < longueur) {
        ssize_t n = write(fd, texte + fait, longueur - fait);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        fait += static_cast<std::size_t>(n);
    }
    if (fait == longueur && fsync(fd) == 0) {
        return true;
    }
    int erreur = errno != 0 ? errno : EIO;
    if (ftruncate(fd, taille) != 0) {
        // une ligne coupée sera retirée par l'ajout suivant
    }
    errno = erreur;
    return false;
}

// Vrai si le journal de longueur taille est d'un format que ce programme complète (un
// en-tête connu, ou pas d'en-tête) ; faux, errno posé (EPROTO pour un autre format).
bool formatLu(int fd, off_t taille)
{
    std::array<char, 128> debut{};
    auto n = static_cast<std::size_t>(std::min<off_t>(taille, debut.size()));
    if (n > 0 && !lireEnEntier(fd, debut.data(), n, 0)) {
        return false;
    }
    const void* saut = std::memchr(debut.data(), '\n', n);
    std::size_t ligne =
        saut != nullptr ? static_cast<std::size_t>(static_cast<const char*>(saut) - debut.data())
                        : n;
    bool connu = true;
    if (enteteJournal(debut.data(), ligne, connu) && !connu) {
        errno = EPROTO;
        return false;
    }
    return true;
}

// Le journal ouvert en ajout sous le verrou, réparé de sa dernière ligne coupée et accordé à
// sa tête : l'état à sa fin dans accord, sa longueur dans taille. Faux, errno posé ; un
// désaccord avec la tête est dit sur la sortie d'erreur (EBADMSG).
bool accorderJournal(int fd, long long& taille, Accord& accord)
{
    off_t repare = reparerFin(fd);
    if (repare < 0 || !formatLu(fd, repare)) {
        return false;
    }
    taille = repare;
    if (!accorder(fd, taille, accord)) {
        if (errno == EBADMSG) {
            direDesaccord(accord);
            errno = EBADMSG;
        }
        return false;
    }
    return true;
}

// La tête après un ajout réussi ; son échec est dit, la tête rattrapée au prochain ajout.
void avancerTete(const Etat& etat, long long taille)
{
    if (!ecrireTete(etat, taille)) {
        afficherErreur("magasin : %s : %s : la tête du journal n'a pas pu être mise à jour ; "
                       "elle le sera au prochain ajout.\n",
                       CHEMIN_TETE, raisonSysteme(errno));
    }
}

// Les enregistrements de l'ajout dans tamponLigne : l'en-tête d'un journal neuf, ce que
// preparerAjout écrit d'abord (début de la chaîne, clôtures des jours passés), puis la
// commande, numérotée après le dernier numéro de la chaîne. Rend leur longueur, ou 0, errno
// posé.
std::size_t composerAjout(Commande& commande, Etat& etat, bool neuf, long long dernierAncien)
{
    std::size_t fait = 0;
    if (neuf) {
        fait = static_cast<std::size_t>(
            std::snprintf(tamponLigne.data(), tamponLigne.size(), "%s\n", ENTETE_JOURNAL));
    }
    if (!std::isfinite(commande.total) || !std::isfinite(commande.credit) ||
        !std::isfinite(commande.deduit)) {
        errno = ERANGE;
        return 0;
    }
    dater(commande.date);
    if (!preparerAjout(etat, jourDe(commande.date.data()), commande.date.data(), dernierAncien,
                       tamponLigne.data(), tamponLigne.size(), fait)) {
        return 0;
    }
    if (etat.numero >= 2147483647) {
        errno = EOVERFLOW;
        return 0;
    }
    commande.numero = static_cast<int>(etat.numero + 1);
    static std::array<char, TAILLE_LIGNE> corps;
    std::size_t longueur = composerCorps(commande, corps);
    if (longueur == 0) {
        errno = EFBIG;
        return 0;
    }
    return ajouterEnregistrement(etat, corps.data(), longueur, tamponLigne.data(),
                                 tamponLigne.size(), fait)
               ? fait
               : 0;
}

// L'ajout, le journal ouvert et sous le verrou : le journal accordé à sa tête, la commande
// numérotée et réservée avec sa reprise, puis écrite (le compteur rendu tel qu'il était si
// elle ne l'est pas), puis la tête.
int ajouterAuJournal(int fd, Commande& commande, JournalOuvert& journal,
                     const RepriseCommande& reprise, bool& notee)
{
    static Accord accord; // grand : hors de la pile
    long long taille = 0;
    if (!accorderJournal(fd, taille, accord)) {
        return ECHEC_FICHIER;
    }
    const Compteur& compteur = journal.compteur;
    const Lieu& lieu = journal.lieuCompteur;
    std::size_t longueur = composerAjout(commande, accord.etat, taille == 0, compteur.dernier);
    if (longueur == 0) {
        return ECHEC_FICHIER;
    }
    static Compteur reserve; // grand : hors de la pile
    reserve = compteur;
    retirerReprisesDes(reserve.reprises, commande.numero); // d'ajouts qui n'ont pas eu lieu
    reserve.dernier = commande.numero;
    notee = reprise.client != 0 &&
            noterReprise(reserve.reprises, commande.numero, reprise.client, reprise.changement,
                         reprise.connue, reprise.avant, reprise.apres);
    bool ecrit = ecrireCompteur(lieu, reserve);
    if (!ecrit && !sansCompteur(errno)) {
        return ECHEC_FICHIER;
    }
    notee = notee && ecrit;
    if (!ecrireLigne(fd, static_cast<off_t>(taille), tamponLigne.data(), longueur)) {
        int erreur = errno;
        if (ecrit) {
            reserve = compteur;
            reserve.dernier = commande.numero - 1; // le numéro n'a servi à personne
            if (ecrireCompteur(lieu, reserve)) {
                journal.compteur = reserve;
            }
        }
        errno = erreur;
        return ECHEC_FICHIER;
    }
    if (ecrit) {
        journal.compteur = reserve;
    }
    avancerTete(accord.etat, taille + static_cast<long long>(longueur));
    return commande.numero;
}

// Les champs réels et entiers d'une ligne, lus dans l'ordre.
bool champEntier(Flux& flux, int& valeur)
{
    return convertirEntier(flux, valeur) == LECTURE_OK;
}

bool champReel(Flux& flux, float& valeur)
{
    return convertirReel(flux, valeur) == LECTURE_OK;
}

// La date : un mot de 24 caractères après une espace.
bool lireDate(Flux& flux, std::array<char, TAILLE_DATE>& date)
{
    int c = lireCaractere(flux);
    if (c != ' ') {
        return false;
    }
    std::size_t n = 0;
    c = lireCaractere(flux);
    while (c != EOF && c != ' ' && n + 1 < date.size()) {
        date[n++] = static_cast<char>(c);
        c = lireCaractere(flux);
    }
    date[n] = '\0';
    rendreCaractere(flux, c);
    return n == std::strlen("AAAA-MM-JJTHH:MM:SS+hhmm") && date[4] == '-' && date[10] == 'T';
}

} // namespace

bool ouvrirJournal(JournalOuvert& journal, const Verrou* tenu)
{
    journal.ouvert = journal.ouvert ||
                     (creerDossierDonnees() && trouverCible(CHEMIN_COMMANDES, journal.cible) &&
                      (couvre(tenu, journal.cible) || verrouiller(journal.propre, journal.cible)) &&
                      trouverCompteur(journal.cible, journal.lieuCompteur) &&
                      lireCompteur(journal.lieuCompteur, journal.compteur));
    return journal.ouvert;
}

int derniereCommande(const Lieu& journal)
{
    Lecture lecture(ouvrirAJour(journal));
    if (lecture.fichier == nullptr) {
        return errno == ENOENT ? 0 : -1;
    }
    // Une dernière ligne coupée n'est pas une commande : l'ajout suivant la retirera.
    int fd = fileno(lecture.fichier);
    off_t taille = 0;
    off_t lignes = longueurEntiere(fd, taille);
    return lignes < 0 ? -1 : dernierNumero(fd, lignes);
}

int ajouterCommande(Commande& commande, JournalOuvert& journal, const Verrou* tenu,
                    const RepriseCommande& reprise, bool& notee)
{
    notee = false;
    if (!ouvrirJournal(journal, tenu)) {
        return ECHEC_FICHIER;
    }
    bool cree = false;
    int fd = ouvrirEnAjout(journal.cible, cree);
    if (fd < 0) {
        return ECHEC_FICHIER;
    }
    int numero = ajouterAuJournal(fd, commande, journal, reprise, notee);
    if (numero == ECHEC_FICHIER) {
        retirerJournalCree(fd, journal.cible, cree);
    }
    int erreur = errno;
    close(fd);
    errno = erreur;
    return numero;
}

bool enteteJournal(const char* ligne, std::size_t longueur, bool& connu)
{
    connu = false;
    for (const char* entete : {ENTETE_JOURNAL, ENTETE_JOURNAL_1}) {
        std::size_t attendu = std::strlen(entete);
        connu = connu || (longueur == attendu && std::memcmp(ligne, entete, attendu) == 0);
    }
    return longueur > 0 && ligne[0] == '#';
}

bool lireCommande(const char* ligne, std::size_t longueur, Commande& c)
{
    float credit = 0.0F;
    float deduit = 0.0F;
    Hex empreinte{};
    std::size_t corps = 0;
    if (empreinteDe(ligne, longueur, empreinte, corps)) {
        longueur = corps; // une commande chaînée : son empreinte n'est pas un champ
    }
    constexpr std::string_view mot = " paiement";
    c.paiement = longueur >= mot.size() &&
                 std::memcmp(ligne + longueur - mot.size(), mot.data(), mot.size()) == 0;
    longueur -= c.paiement ? mot.size() : 0;
    Flux flux = ouvrirTexte(ligne, longueur);
    if (!champEntier(flux, c.numero) || c.numero <= 0 || !lireDate(flux, c.date) ||
        !champEntier(flux, c.numClient) || !champEntier(flux, c.nb) || c.nb < 0 ||
        c.nb > CAPACITE_TABLE || !champReel(flux, c.total) || !champReel(flux, credit) ||
        !champReel(flux, deduit)) {
        return false;
    }
    c.credit = credit;
    c.deduit = deduit;
    for (int i = 0; i < c.nb; ++i) {
        LigneCommande& l = c.lignes[i];
        if (!champEntier(flux, l.ref) || !champEntier(flux, l.quantite) ||
            !champReel(flux, l.poids) || !champReel(flux, l.volume) || !champReel(flux, l.prix)) {
            return false;
        }
    }
    int reste = 0;
    return convertirEntier(flux, reste) == FIN_ENTREE; // rien d'autre que des blancs
}

const char* detailCommande(const Commande& commande)
{
    static std::array<char, TAILLE_LIGNE> detail;
    if (composerDetail(commande, detail.data(), detail.size()) == 0) {
        detail[0] = '\0';
    }
    return detail.data();
}

bool commandeDuJour(const char* ligne, std::size_t longueur, const char* jour)
{
    const char* espace = static_cast<const char*>(std::memchr(ligne, ' ', longueur));
    std::size_t taille = std::strlen(jour);
    if (espace == nullptr) {
        return false;
    }
    auto reste = longueur - static_cast<std::size_t>(espace + 1 - ligne);
    return reste > taille && std::memcmp(espace + 1, jour, taille) == 0 &&
           espace[1 + taille] == 'T';
}

std::FILE* ouvrirCommandes()
{
    return ouvrirDonnees(CHEMIN_COMMANDES);
}

bool jourValide(const char* t)
{
    for (int i = 0; i < 10; ++i) {
        bool tiret = i == 4 || i == 7;
        if (tiret ? t[i] != '-' : (t[i] < '0' || t[i] > '9')) {
            return false;
        }
    }
    int annee = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    int mois = (t[5] - '0') * 10 + (t[6] - '0');
    int jour = (t[8] - '0') * 10 + (t[9] - '0');
    if (t[10] != '\0' || mois < 1 || mois > 12) {
        return false;
    }
    constexpr std::array<int, 12> longueurs{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    int dernier = longueurs[static_cast<std::size_t>(mois - 1)] + (mois == 2 && bissextile ? 1 : 0);
    return jour >= 1 && jour <= dernier;
}

Tenue::~Tenue()
{
    if (fd >= 0) {
        retirerJournalCree(fd, cible, cree);
        close(fd);
    }
}

bool ouvrirTenue(Tenue& tenue, bool teteIgnoree, const Verrou* tenu)
{
    if (!creerDossierDonnees() || !trouverCible(CHEMIN_COMMANDES, tenue.cible) ||
        (!couvre(tenu, tenue.cible) && !verrouiller(tenue.verrou, tenue.cible))) {
        return false;
    }
    bool cree = false;
    tenue.fd = ouvrirEnAjout(tenue.cible, cree);
    if (tenue.fd < 0) {
        return false;
    }
    off_t repare = reparerFin(tenue.fd);
    if (repare < 0 || !formatLu(tenue.fd, repare)) {
        return false;
    }
    tenue.taille = repare;
    tenue.cree = cree;
    return accorder(tenue.fd, tenue.taille, tenue.accord, teteIgnoree);
}

bool ecrireTenue(Tenue& tenue, const char* texte, std::size_t longueur)
{
    if (!ecrireLigne(tenue.fd, static_cast<off_t>(tenue.taille), texte, longueur)) {
        return false;
    }
    tenue.taille += static_cast<long long>(longueur);
    avancerTete(tenue.accord.etat, tenue.taille);
    return true;
}

int ouvrirJournalEnLecture(long long& taille)
{
    taille = 0;
    std::FILE* journal = ouvrirCommandes();
    if (journal == nullptr) {
        return -1;
    }
    int fd = fcntl(fileno(journal), F_DUPFD_CLOEXEC, 0);
    int erreur = errno;
    std::fclose(journal);
    struct stat etat {};
    if (fd >= 0 && fstat(fd, &etat) == 0) {
        taille = static_cast<long long>(etat.st_size);
    }
    errno = erreur;
    return fd;
}
