// La tenue du journal hors des caisses : vérification, clôtures, archives, pertes acceptées.
//
// Une archive, archives/commandes-AAAA.txt à côté de donnee/, commence par deux lignes :
// « # magasin : archive du journal des commandes, année AAAA, format 2 », puis « # suite »
// et l'état du journal juste avant son premier enregistrement (celui de la tête) ; puis les
// enregistrements de l'année tels que le journal les a, du premier après la clôture de
// l'année précédente à la clôture de la sienne. Elle se vérifie seule.
#include "store/tenue.hpp"
#include "store/journal.hpp"
#include "store/store.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* DOSSIER_ARCHIVES = "archives";
constexpr const char* DEBUT_ARCHIVE = "# magasin : archive du journal des commandes, année ";
constexpr const char* SUITE_ARCHIVE = "# suite ";

bool commencePar(const char* ligne, std::size_t longueur, const char* debut)
{
    std::size_t n = std::strlen(debut);
    return longueur >= n && std::memcmp(ligne, debut, n) == 0;
}

// Les deux premières lignes : l'en-tête d'un journal ou d'une archive, et l'état d'où part
// une archive. Rend faux pour arrêter la vérification.
bool lireEntete(const char* l, std::size_t n, long long ligne, bool& archive, Verification& v)
{
    long long taille = 0;
    if (ligne == 1) {
        bool connu = false;
        archive = commencePar(l, n, DEBUT_ARCHIVE);
        if (!archive && (!enteteJournal(l, n, connu) || !connu)) {
            v.formatInconnu = true;
            v.faute = Faute::Format;
            v.ligne = ligne;
            return false;
        }
        lirePremiereLigne(l, n, v.etat);
        return true;
    }
    if (!commencePar(l, n, SUITE_ARCHIVE) ||
        !lireEtat(l + std::strlen(SUITE_ARCHIVE), n - std::strlen(SUITE_ARCHIVE), v.etat, taille)) {
        v.faute = Faute::Format;
        v.ligne = ligne;
        return false;
    }
    return true;
}

// Les commandes ouvertes d'une vérification ou d'une archive : lues depuis le début du
// journal, ou, pour une archive, depuis son état de départ, qui ne les dit pas.
Ouvertes ouvertes;

// Suit chaque enregistrement de fd ; la première faute arrête.
bool suivreTout(int fd, long long taille, const Hex* cherchee, Verification& v)
{
    v.etat = etatInitial();
    ouvertes = Ouvertes{};
    long long ligne = 0;
    long long fin = 0;
    bool archive = false;
    bool lu = parcourirLignes(fd, 0, taille, [&](const char* l, std::size_t n, long long pos) {
        ++ligne;
        fin = pos + static_cast<long long>(n) + 1;
        if ((ligne == 1 && sorteDe(l, n) == Sorte::Entete) || (ligne == 2 && archive)) {
            ouvertes.complete = !archive;
            return lireEntete(l, n, ligne, archive, v);
        }
        Faute f = suivre(v.etat, l, n, &ouvertes);
        if (f != Faute::Aucune) {
            v.faute = f;
            v.ligne = ligne;
            return false;
        }
        ++v.enregistrements;
        v.trouvee = v.trouvee || (cherchee != nullptr && n >= LONGUEUR_EMPREINTE &&
                                  std::memcmp(l + n - LONGUEUR_EMPREINTE, cherchee->data(),
                                              LONGUEUR_EMPREINTE) == 0);
        return true;
    });
    if (!lu && errno == EFBIG) { // une ligne plus longue que tout enregistrement
        v.faute = Faute::Format;
        v.ligne = ligne + 1;
        return true;
    }
    v.coupee = lu && v.faute == Faute::Aucune && fin < taille;
    return lu;
}

long long tailleDe(int fd)
{
    struct stat etat {};
    return fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode) ? static_cast<long long>(etat.st_size)
                                                          : -1;
}

// Ouvre le journal du magasin (ou chemin) en lecture ; -1, errno posé.
int ouvrirALire(const char* chemin)
{
    if (chemin == nullptr) {
        long long taille = 0;
        return ouvrirJournalEnLecture(taille);
    }
    int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && tailleDe(fd) < 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Le texte des enregistrements d'une tenue, et de quoi en composer le corps.
struct Texte {
    std::array<char, 4096> ligne{};
    Ecrits& ecrits;
    std::array<char, TAILLE_DATE> date{};
};

bool ajouterCorps(Etat& etat, Texte& t, std::size_t longueur)
{
    return longueur > 0 && longueur < t.ligne.size() &&
           ajouterEnregistrement(etat, t.ligne.data(), longueur, t.ecrits.texte.data(),
                                 t.ecrits.texte.size(), t.ecrits.longueur);
}

bool cloreNiveau(Etat& etat, Texte& t, Niveau niveau, const Periode& periode)
{
    return ajouterCorps(
        etat, t,
        composerCloture(etat, niveau, periode, t.date.data(), t.ligne.data(), t.ligne.size()));
}

// Commence le texte d'une tenue datée de t.date : l'en-tête d'un journal vide, puis ce qu'un
// enregistrement daté de jour demande avant lui.
bool commencerTexte(Tenue& tenue, Texte& t, const Periode& jour)
{
    t.ecrits.longueur = 0;
    if (tenue.taille == 0) {
        int n = std::snprintf(t.ecrits.texte.data(), t.ecrits.texte.size(), "%s\n", ENTETE_JOURNAL);
        t.ecrits.longueur = static_cast<std::size_t>(n);
    }
    return preparerAjout(tenue.accord.etat, jour, t.date.data(), 0, t.ecrits.texte.data(),
                         t.ecrits.texte.size(), t.ecrits.longueur);
}

Issue echec(const Tenue& tenue, Accord& accord)
{
    accord = tenue.accord;
    return Issue::Echec;
}

// Crée archives/ à côté de donnee/, avec les droits du dossier du magasin. Faux, errno posé.
bool creerDossierArchives()
{
    struct stat magasin {};
    if (stat(".", &magasin) != 0) {
        return false;
    }
    mode_t droits = magasin.st_mode & 07777;
    if (mkdir(DOSSIER_ARCHIVES, droits) == 0) {
        return chmod(DOSSIER_ARCHIVES, droits) == 0;
    }
    return errno == EEXIST;
}

// Copie les octets [debut, fin) de fd à la suite de fichier.
bool copierOctets(int fd, long long debut, long long fin, std::FILE* fichier)
{
    char* tampon = tamponLignes();
    for (long long p = debut; p < fin;) {
        auto n = static_cast<std::size_t>(
            std::min<long long>(fin - p, static_cast<long long>(TAILLE_TAMPON_LIGNES)));
        if (!lireEnEntier(fd, tampon, n, static_cast<off_t>(p)) ||
            std::fwrite(tampon, 1, n, fichier) != n) {
            return false;
        }
        p += static_cast<long long>(n);
    }
    return true;
}

// Les enregistrements de l'année annee dans le journal : de debut à fin, l'état avant eux,
// leur nombre, l'empreinte du dernier. Faux si le journal ne se vérifie pas jusque-là
// (faute posée) ou si l'année n'y est pas close (fin négative).
struct Annee {
    long long debut = -1;
    long long fin = -1;
    long long nb = 0;
    Etat avant;
    Etat apres;
    Faute faute = Faute::Aucune;
    long long ligne = 0;
};

bool trouverAnnee(int fd, long long taille, const Periode& annee, Annee& a)
{
    static Etat e;
    e = etatInitial();
    ouvertes = Ouvertes{};
    long long ligne = 0;
    std::array<char, 32> cloture{};
    int longueurCloture =
        std::snprintf(cloture.data(), cloture.size(), "cloture annee %s ", annee.data());
    auto n = static_cast<std::size_t>(longueurCloture);
    return parcourirLignes(fd, 0, taille, [&](const char* l, std::size_t longueur, long long pos) {
        ++ligne;
        if (ligne == 1 && sorteDe(l, longueur) == Sorte::Entete) {
            lirePremiereLigne(l, longueur, e);
            return true;
        }
        if (a.debut < 0) {
            a.avant = e;
            a.debut = pos;
            a.nb = 0;
        }
        a.faute = suivre(e, l, longueur, &ouvertes);
        a.ligne = ligne;
        if (a.faute != Faute::Aucune) {
            return false;
        }
        ++a.nb;
        if (sorteDe(l, longueur) == Sorte::Cloture && commencePar(l, longueur, "cloture annee ")) {
            if (longueur > n && std::memcmp(l, cloture.data(), n) == 0) {
                a.fin = pos + static_cast<long long>(longueur) + 1;
                a.apres = e;
                return false;
            }
            a.debut = -1; // une année d'avant : la suivante commence après elle
        }
        return true;
    });
}

// Écrit l'archive des enregistrements de a, par l'écriture sûre. Faux, errno posé.
bool ecrireArchive(int fd, const Periode& annee, const Annee& a, Archivage& archivage)
{
    Lieu lieu;
    if (!creerDossierArchives() ||
        !composer(archivage.nom, "%s/commandes-%s.txt", DOSSIER_ARCHIVES, annee.data()) ||
        !trouverCible(archivage.nom.data(), lieu)) {
        return false;
    }
    struct stat existante {};
    if (fstatat(lieu.dossier, lieu.nom.data(), &existante, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    std::array<char, 1024> etat{};
    std::size_t n = composerEtat(a.avant, a.debut, etat.data(), etat.size());
    Ecriture ecriture;
    ecriture.dossier = lieu.dossier;
    ecriture.nom = lieu.nom;
    if (n == 0 || !ouvrirEcriture(ecriture, nullptr, -1)) {
        return false;
    }
    std::fprintf(ecriture.fichier, "%s%s, format %d\n%s%s\n", DEBUT_ARCHIVE, annee.data(),
                 FORMAT_CHAINE, SUITE_ARCHIVE, etat.data());
    return copierOctets(fd, a.debut, a.fin, ecriture.fichier) && fermerEcriture(ecriture);
}

} // namespace

bool verifierJournal(const char* chemin, const Hex* cherchee, Verification& v)
{
    v = Verification{};
    Descripteur fichier(ouvrirALire(chemin));
    if (fichier.fd < 0) {
        return false;
    }
    long long taille = tailleDe(fichier.fd);
    if (taille < 0 || !suivreTout(fichier.fd, taille, cherchee, v)) {
        return false;
    }
    if (chemin != nullptr || v.faute != Faute::Aucune) {
        return true;
    }
    if (!lireTete(v.accord.tete)) {
        v.accord.teteIllisible = errno == EBADMSG;
        return v.accord.teteIllisible;
    }
    if (v.accord.tete.presente && !accorder(fichier.fd, taille, v.accord) && errno != EBADMSG) {
        return false;
    }
    return true;
}

Issue cloturer(const Periode& jour, Ecrits& ecrits, Accord& accord)
{
    Tenue tenue;
    if (!ouvrirTenue(tenue, false)) {
        return echec(tenue, accord);
    }
    Etat& e = tenue.accord.etat;
    if (!vide(e.clos) && comparer(jour, e.clos) <= 0) {
        accord = tenue.accord;
        return Issue::DejaFaite;
    }
    if (!vide(e.jour) && comparer(jour, e.jour) < 0) {
        accord = tenue.accord;
        return Issue::Impossible;
    }
    Texte t{.ecrits = ecrits};
    dater(t.date);
    bool compose = commencerTexte(tenue, t, jour) && cloreNiveau(e, t, Niveau::Jour, jour) &&
                   (!dernierDuMois(jour) || cloreNiveau(e, t, Niveau::Mois, moisDe(jour))) &&
                   (!dernierDeLAnnee(jour) || cloreNiveau(e, t, Niveau::Annee, anneeDe(jour)));
    if (!compose || !ecrireTenue(tenue, ecrits.texte.data(), ecrits.longueur)) {
        return echec(tenue, accord);
    }
    accord = tenue.accord;
    return Issue::Faite;
}

Issue archiver(const Periode& annee, Archivage& archivage, Accord& accord)
{
    Tenue tenue;
    if (!ouvrirTenue(tenue, false)) {
        return echec(tenue, accord);
    }
    static Annee a; // grande : hors de la pile
    a = Annee{};
    if (!trouverAnnee(tenue.fd, tenue.taille, annee, a)) {
        return echec(tenue, accord);
    }
    accord = tenue.accord;
    if (a.faute != Faute::Aucune) {
        accord.faute = a.faute;
        accord.ligne = a.ligne;
        return Issue::Impossible;
    }
    if (a.fin < 0) {
        return Issue::Impossible;
    }
    if (!ecrireArchive(tenue.fd, annee, a, archivage)) {
        return errno == EEXIST ? Issue::DejaFaite : Issue::Echec;
    }
    archivage.enregistrements = a.nb;
    Etat& e = tenue.accord.etat;
    Texte t{.ecrits = archivage.ecrits};
    t.ecrits.longueur = 0;
    dater(t.date);
    int n = std::snprintf(t.ligne.data(), t.ligne.size(), "archive %s %s %lld %s", t.date.data(),
                          annee.data(), a.nb, a.apres.empreinte.data());
    if (n < 0 || !ajouterCorps(e, t, static_cast<std::size_t>(n)) ||
        !ecrireTenue(tenue, t.ecrits.texte.data(), t.ecrits.longueur)) {
        return echec(tenue, accord);
    }
    accord = tenue.accord;
    return Issue::Faite;
}

Issue reprendreJournal(Perte& perte, Accord& accord)
{
    Tenue tenue;
    if (ouvrirTenue(tenue, false)) {
        accord = tenue.accord;
        return Issue::DejaFaite;
    }
    if (errno == EBADMSG && tenue.accord.teteIllisible) {
        accord = tenue.accord;
        return Issue::Impossible; // rien à nommer : la tête perdue ne se lit pas
    }
    if (errno != EBADMSG || !tenue.accord.desaccord) {
        return echec(tenue, accord);
    }
    Tete perdue = tenue.accord.tete;
    if (!accorder(tenue.fd, tenue.taille, tenue.accord, true)) {
        accord = tenue.accord;
        return errno == EBADMSG ? Issue::Impossible : Issue::Echec;
    }
    Etat& e = tenue.accord.etat;
    Texte t{.ecrits = perte.ecrits};
    dater(t.date);
    if (!commencerTexte(tenue, t, jourDe(t.date.data()))) {
        return echec(tenue, accord);
    }
    // Le total perpétuel de la tête perdue compte les commandes perdues : il ne revient pas.
    TexteMontant perpetuel{};
    bool plusLoin = perdue.etat.numero >= e.numero;
    ecrireMontant(plusLoin ? perdue.etat.perpetuel : e.perpetuel, perpetuel);
    perte.de = e.numero + 1;
    perte.a = std::max(perdue.etat.numero, e.numero);
    perte.tete = perdue.etat.empreinte;
    int n = std::snprintf(t.ligne.data(), t.ligne.size(), "perte %s %lld %lld %s %s", t.date.data(),
                          perte.de, perte.a, perte.tete.data(), perpetuel.data());
    if (n < 0 || !ajouterCorps(e, t, static_cast<std::size_t>(n)) ||
        !ecrireTenue(tenue, perte.ecrits.texte.data(), perte.ecrits.longueur)) {
        return echec(tenue, accord);
    }
    accord = tenue.accord;
    return Issue::Faite;
}

namespace {

// L'accord du journal avec sa tête, lu sans verrou ; sans tête, rien à comparer.
int accordActuel(Accord& accord)
{
    if (!lireTete(accord.tete)) {
        accord.teteIllisible = errno == EBADMSG;
        return errno;
    }
    Descripteur fichier(ouvrirALire(nullptr));
    if (fichier.fd < 0 && errno != ENOENT) {
        return errno;
    }
    long long taille = fichier.fd >= 0 ? tailleDe(fichier.fd) : 0;
    if (!accord.tete.presente) {
        return 0;
    }
    accord.desaccord = fichier.fd < 0;
    if (fichier.fd < 0 || !accorder(fichier.fd, taille, accord)) {
        return fichier.fd < 0 ? EBADMSG : errno;
    }
    return 0;
}

} // namespace

int erreurDuJournal()
{
    static Accord accord;
    accord = Accord{};
    int erreur = accordActuel(accord);
    if (erreur == EBADMSG) {
        return erreur;
    }
    if (erreur != 0 || !accord.tete.presente) {
        return 0; // une lecture ratée : l'ajout le dira, et erreurDEcriture ensuite
    }
    std::array<char, TAILLE_DATE> date{};
    dater(date);
    Periode jour = jourDe(date.data());
    const Etat& e = accord.etat;
    bool clos = (!vide(e.clos) && comparer(jour, e.clos) <= 0) ||
                (!vide(e.jour) && comparer(jour, e.jour) < 0);
    return clos ? EDOM : 0;
}

bool annoncerJournal()
{
    static Accord accord;
    accord = Accord{};
    if (accordActuel(accord) != EBADMSG) {
        return true;
    }
    direDesaccord(accord);
    return false;
}

bool noterEvenement(const char* corps, std::size_t longueur, const Verrou* tenu)
{
    Tenue tenue;
    if (!ouvrirTenue(tenue, false, tenu)) {
        return false;
    }
    static Ecrits ecrits;
    Texte t{.ecrits = ecrits};
    dater(t.date);
    t.ecrits.longueur = 0;
    if (tenue.taille == 0) {
        int n = std::snprintf(t.ecrits.texte.data(), t.ecrits.texte.size(), "%s\n", ENTETE_JOURNAL);
        t.ecrits.longueur = static_cast<std::size_t>(n);
    }
    Etat& e = tenue.accord.etat;
    if (!e.chainee &&
        !preparerAjout(e, jourDe(t.date.data()), t.date.data(), 0, t.ecrits.texte.data(),
                       t.ecrits.texte.size(), t.ecrits.longueur)) {
        return false;
    }
    return ajouterEnregistrement(e, corps, longueur, t.ecrits.texte.data(), t.ecrits.texte.size(),
                                 t.ecrits.longueur) &&
           ecrireTenue(tenue, t.ecrits.texte.data(), t.ecrits.longueur);
}
