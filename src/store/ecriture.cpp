// L'écriture sûre d'un fichier qui en remplace un autre. Le nouveau contenu va dans un
// temporaire « <fichier>.<16 chiffres hexadécimaux tirés au hasard>.tmp » créé en
// exclusivité à côté de lui, sans suivre de lien (un nom pris est tiré de nouveau : personne
// ne peut occuper d'avance les noms d'une borne qui garde son pid des jours durant) ; le temporaire
// prend les droits, le propriétaire (ou au moins le groupe) de l'ancien fichier, est mis sur
// disque, puis renommé à sa place, et le dossier est mis sur disque à son tour. Les temporaires
// laissés par une exécution tuée sont effacés, sous le verrou, par la sauvegarde suivante du même
// fichier.
//
// Un fichier que le renommage ne peut pas remplacer (dossier qui ne prend pas de nouveau
// fichier, fichier d'un autre dans un dossier sticky, fichier monté à sa place) est réécrit
// en place, sans jamais être déchiré : un contenu plus long que l'ancien se fait d'abord de
// la place par des sauts de ligne en fin de fichier (un disque plein l'arrête là, l'ancien
// contenu intact), puis tout le nouveau contenu va en une écriture au début, complété de
// sauts de ligne jusqu'à l'ancienne longueur, est mis sur disque, puis le fichier est
// tronqué à sa longueur et remis sur disque ; à chaque instant il se lit comme l'ancien
// contenu ou comme le nouveau. Une écriture ou une mise sur disque ratée remet l'ancien
// contenu (gardé en mémoire) : la sauvegarde est ratée, et le changement qui reste en
// attente n'entrera qu'une fois.
#include "es/temps.hpp"
#include "store/commandes.hpp"
#include "store/fichier.hpp"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int ESSAIS_TEMPORAIRE = 100;
constexpr long ATTENTE_EN_PLACE_MS = 2000;
constexpr long PAS_EN_PLACE_MS = 10;
constexpr int TAILLE_BLOC = 4096;

// Le contenu d'une écriture en place, assemblé avant d'être écrit d'un coup. Un fichier de
// données en fait au plus quelques dizaines de kilo-octets ; une copie .bak en place plus
// grande que ceci échoue (EFBIG), le fichier restant intact.
constexpr std::size_t TAILLE_EN_PLACE = std::size_t{1} << 20;
std::array<char, TAILLE_EN_PLACE> tamponEnPlace;
std::array<char, TAILLE_EN_PLACE> tamponAncien; // pour le remettre si l'écriture échoue

bool estChiffres(const char*& c)
{
    const char* debut = c;
    while (*c >= '0' && *c <= '9') {
        ++c;
    }
    return c != debut;
}

// Vrai si c commence par exactement 16 chiffres hexadécimaux minuscules, passés.
bool estHasard(const char*& c)
{
    int n = 0;
    while (n < 16 && ((c[n] >= '0' && c[n] <= '9') || (c[n] >= 'a' && c[n] <= 'f'))) {
        ++n;
    }
    if (n != 16) {
        return false;
    }
    c += n;
    return true;
}

// Vrai pour un temporaire du programme : « base.<hasard>.tmp », ou « base.<pid>.<n>.tmp »
// des versions d'avant, et les mêmes du .bak, « base.bak.… ».
bool estTemporaireDe(const char* nom, const char* base)
{
    std::size_t longueur = std::strlen(base);
    if (std::strncmp(nom, base, longueur) != 0 || nom[longueur] != '.') {
        return false;
    }
    const char* c = nom + longueur + 1;
    if (std::strncmp(c, "bak.", 4) == 0) {
        c += 4;
    }
    const char* hasard = c;
    if (estHasard(hasard) && std::strcmp(hasard, ".tmp") == 0) {
        return true;
    }
    return estChiffres(c) && *c++ == '.' && estChiffres(c) && std::strcmp(c, ".tmp") == 0;
}

// Seize chiffres hexadécimaux tirés au hasard (getrandom). Faux, errno posé.
bool tirerNom(std::array<char, 17>& nom)
{
    std::array<unsigned char, 8> octets{};
    std::size_t lus = 0;
    while (lus < octets.size()) {
        ssize_t n = getrandom(octets.data() + lus, octets.size() - lus, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        lus += static_cast<std::size_t>(n);
    }
    for (std::size_t i = 0; i < octets.size(); ++i) {
        std::snprintf(nom.data() + 2 * i, 3, "%02x", octets[i]);
    }
    return true;
}

void synchroniserDossier(int dossier)
{
    int fd = ouvrirDossier(dossier);
    if (fd >= 0) {
        // Le renommage a déjà eu lieu : un échec ici ne change rien à ce qui est sur disque,
        // et la sauvegarde ne doit pas se dire ratée alors que le fichier est remplacé.
        fsync(fd);
        close(fd);
    }
}

// Donne au fichier ouvert fd les droits et le propriétaire de modele ; à défaut du
// propriétaire, son groupe. Au pire le fichier garde des droits plus stricts que l'ancien.
void copierDroits(int fd, const struct stat& modele)
{
    if (fchown(fd, modele.st_uid, modele.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), modele.st_gid) != 0) {
        // le groupe reste celui de ce compte : le fichier est alors moins partagé
    }
    if (fchmod(fd, modele.st_mode & 07777) != 0) {
        // il garde les droits de création, que le masque a pu restreindre
    }
}

// Vrai si un renommage ne pourra pas remplacer le fichier ouvert fd du dossier ouvert
// dossierOuvert : un fichier monté à cette place, ou, dans un dossier sticky, le fichier
// d'un autre quand le dossier n'est pas à nous non plus (root excepté).
bool renommageRefuse(int dossierOuvert, int fd)
{
    struct stat dossier {};
    struct stat etat {};
    uid_t moi = geteuid();
    if (fstat(dossierOuvert, &dossier) != 0 || fstat(fd, &etat) != 0) {
        return false;
    }
    bool sticky =
        (dossier.st_mode & S_ISVTX) != 0 && moi != 0 && etat.st_uid != moi && dossier.st_uid != moi;
    return sticky || pointDeMontage(fd, dossierOuvert);
}

// Crée en exclusivité, sans suivre de lien, un temporaire neuf à côté de la cible, avec les
// droits et le propriétaire de modele (ou ceux d'un nouveau fichier). Rend le descripteur,
// ou -1, errno posé.
int creerTemporaire(Ecriture& ecriture, const struct stat* modele)
{
    mode_t droits = modele != nullptr ? (modele->st_mode & 0777) : DROITS_NOUVEAU;
    for (int n = 0; n < ESSAIS_TEMPORAIRE; ++n) {
        std::array<char, 17> hasard{};
        if (!tirerNom(hasard) ||
            !composer(ecriture.temporaire, "%s.%s.tmp", ecriture.nom.data(), hasard.data())) {
            break;
        }
        int fd = openat(ecriture.dossier, ecriture.temporaire.data(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, droits);
        if (fd >= 0) {
            if (modele != nullptr) {
                copierDroits(fd, *modele);
            } else {
                donnerDroitsNouveaux(fd, ecriture.dossier);
            }
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    int erreur = errno;
    ecriture.temporaire[0] = '\0'; // ce nom n'est pas à nous : ne jamais l'effacer
    errno = erreur;
    return -1;
}

// Prépare l'écriture en place de la cible ouverte fd : le contenu s'assemble en mémoire.
bool ouvrirEnPlace(Ecriture& ecriture, int fd)
{
    struct stat etat {};
    if (fstat(fd, &etat) != 0) {
        return false;
    }
    ecriture.enPlace = fd;
    ecriture.ancienneTaille = static_cast<long>(etat.st_size);
    ecriture.fichier = fmemopen(tamponEnPlace.data(), tamponEnPlace.size(), "w");
    return ecriture.fichier != nullptr;
}

// Prend le verrou exclusif du fichier fd, que les lectures partagent. Tout compte qui peut
// lire le fichier peut le tenir : il n'est attendu que deux secondes, verrou du magasin
// tenu. Faux, errno posé (EWOULDBLOCK quand l'attente est passée).
bool prendreEnPlace(int fd)
{
    long long limite = maintenantMs() + ATTENTE_EN_PLACE_MS;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR && errno != EWOULDBLOCK) {
            return false;
        }
        if (errno == EWOULDBLOCK && maintenantMs() >= limite) {
            return false;
        }
        patienterMs(PAS_EN_PLACE_MS);
    }
    return true;
}

// Allonge le fichier fd de sa longueur ancienne à nouvelle par des sauts de ligne : il se
// lit toujours comme avant, et l'écriture du nouveau contenu n'aura plus à l'agrandir (un
// disque plein l'aurait coupée en route). Faux, errno posé, le fichier rendu à sa longueur.
bool allonger(int fd, std::size_t ancienne, std::size_t nouvelle)
{
    std::array<char, TAILLE_BLOC> sauts{};
    sauts.fill('\n');
    for (std::size_t fait = ancienne; fait < nouvelle;) {
        std::size_t taille = std::min(sauts.size(), nouvelle - fait);
        ssize_t n = pwrite(fd, sauts.data(), taille, static_cast<off_t>(fait));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            int erreur = n == 0 ? ENOSPC : errno;
            if (ftruncate(fd, static_cast<off_t>(ancienne)) != 0) {
                // ce qui a été ajouté n'est que des sauts de ligne
            }
            errno = erreur;
            return false;
        }
        fait += static_cast<std::size_t>(n);
    }
    return true;
}

// Écrit d'un coup au début du fichier fd contenu, de longueur taille, complété de sauts de
// ligne jusqu'à total ; le fichier se lit alors comme contenu. Faux, errno posé.
bool poser(int fd, char* contenu, std::size_t taille, std::size_t total)
{
    std::memset(contenu + taille, '\n', total - taille);
    return ecrireEnEntier(fd, contenu, total, 0);
}

// Le contenu assemblé écrit d'un coup au début de la cible, complété de sauts de ligne
// jusqu'à l'ancienne longueur, mis sur disque, puis la cible tronquée à sa longueur et remise
// sur disque ; un contenu plus long que l'ancien a d'abord sa place. Faux, errno posé : la
// cible a alors son ancien contenu, que la sauvegarde suivante reprendra.
bool terminerEnPlace(Ecriture& ecriture)
{
    std::FILE* memoire = ecriture.fichier;
    ecriture.fichier = nullptr;
    errno = 0;
    bool assemble = std::fflush(memoire) == 0 && std::ferror(memoire) == 0;
    long longueur = std::ftell(memoire);
    std::fclose(memoire);
    if (!assemble || longueur < 0) {
        errno = errno == 0 ? EFBIG : errno;
        return false;
    }
    auto nouvelle = static_cast<std::size_t>(longueur);
    auto ancienne = static_cast<std::size_t>(ecriture.ancienneTaille);
    std::size_t total = std::max(nouvelle, ancienne);
    if (total >= tamponEnPlace.size()) {
        errno = EFBIG;
        return false;
    }
    int fd = ecriture.enPlace;
    // Exclusif le temps d'écrire : aucune lecture ne voit l'ancien et le nouveau mêlés. Il est
    // rendu quand le fichier se ferme, la sauvegarde finie.
    if (!prendreEnPlace(fd) || !lireEnEntier(fd, tamponAncien.data(), ancienne, 0) ||
        !allonger(fd, ancienne, total)) {
        return false;
    }
    if (poser(fd, tamponEnPlace.data(), nouvelle, total) && fsync(fd) == 0) {
        // Sur disque : la troncature ne retire que des sauts de ligne, que la lecture ne voit
        // pas ; ratée, elle ne change rien à ce qui est enregistré.
        if (ftruncate(fd, static_cast<off_t>(nouvelle)) == 0) {
            fsync(fd);
        }
        return true;
    }
    // Écrit sans être sur disque : un disque qui flanche le perdrait au redémarrage. L'ancien
    // contenu est remis, pour que le changement resté en attente n'entre qu'une fois.
    int erreur = errno;
    if (poser(fd, tamponAncien.data(), ancienne, total) &&
        ftruncate(fd, static_cast<off_t>(ancienne)) == 0) {
        fsync(fd);
    }
    errno = erreur;
    return false;
}

// Le temporaire écrit, vidé, sur disque, fermé et renommé à la place de la cible. Faux,
// errno posé.
bool terminerTemporaire(Ecriture& ecriture)
{
    std::FILE* fichier = ecriture.fichier;
    ecriture.fichier = nullptr;
    errno = 0;
    bool reussi =
        std::ferror(fichier) == 0 && std::fflush(fichier) == 0 && fsync(fileno(fichier)) == 0;
    if (!reussi && errno == 0) {
        errno = EIO;
    }
    int erreur = errno;
    if (std::fclose(fichier) != 0 && reussi) {
        return false;
    }
    errno = erreur;
    if (!reussi || renameat(ecriture.dossier, ecriture.temporaire.data(), ecriture.dossier,
                            ecriture.nom.data()) != 0) {
        return false;
    }
    ecriture.temporaire[0] = '\0';
    synchroniserDossier(ecriture.dossier);
    return true;
}

bool copierContenu(std::FILE* source, std::FILE* destination)
{
    std::array<char, TAILLE_BLOC> bloc{};
    std::size_t lus = std::fread(bloc.data(), 1, bloc.size(), source);
    while (lus > 0) {
        if (std::fwrite(bloc.data(), 1, lus, destination) != lus) {
            errno = errno == 0 ? EFBIG : errno;
            return false;
        }
        lus = std::fread(bloc.data(), 1, bloc.size(), source);
    }
    if (std::ferror(source) != 0) {
        errno = errno == 0 ? EIO : errno;
        return false;
    }
    return true;
}

// Un .bak déjà là, ouvert en écriture pour une copie en place, sans suivre de lien ; -1 s'il
// n'y en a pas d'utilisable ainsi.
int ouvrirCopieEnPlace(int dossier, const char* nomCopie)
{
    int fd = openat(dossier, nomCopie, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat etat {};
    if (fd >= 0 && (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Efface, dans le dossier de lieu, les temporaires de son nom que des exécutions tuées ont
// laissés : des fichiers ordinaires seulement. Appelée sous le verrou : aucun temporaire
// n'est alors en cours d'écriture.
void effacerTemporaires(const Lieu& lieu)
{
    DIR* liste = ouvrirListe(lieu.dossier);
    if (liste == nullptr) {
        return;
    }
    for (const dirent* entree = readdir(liste); entree != nullptr; entree = readdir(liste)) {
        struct stat etat {};
        if (estTemporaireDe(entree->d_name, lieu.nom.data()) &&
            fstatat(lieu.dossier, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode)) {
            unlinkat(lieu.dossier, entree->d_name, 0);
        }
    }
    closedir(liste);
}

// Ouvre l'écriture de ecriture.nom : un temporaire, ou la cible elle-même quand le
// renommage ne pourrait pas la remplacer, ou que son dossier ne prend pas de temporaire, et
// que enPlace (-1, ou un descripteur ouvert en écriture sur la cible, que l'on reprend) le
// permet. Faux, errno posé.
bool ouvrirEcriture(Ecriture& ecriture, const struct stat* modele, int enPlace)
{
    bool refuse = enPlace >= 0 && renommageRefuse(ecriture.dossier, enPlace);
    int fd = refuse ? -1 : creerTemporaire(ecriture, modele);
    if (enPlace >= 0 && (refuse || (fd < 0 && (errno == EACCES || errno == EPERM)))) {
        return ouvrirEnPlace(ecriture, enPlace);
    }
    int erreur = errno;
    if (enPlace >= 0) {
        close(enPlace);
    }
    if (fd < 0) {
        errno = erreur;
        return false;
    }
    ecriture.fichier = fdopen(fd, "w");
    if (ecriture.fichier == nullptr) {
        erreur = errno;
        close(fd);
        errno = erreur;
        return false;
    }
    return true;
}

bool fermerEcriture(Ecriture& ecriture)
{
    return ecriture.enPlace >= 0 ? terminerEnPlace(ecriture) : terminerTemporaire(ecriture);
}

// Garde le contenu actuel de cible dans « <nom>.bak » de donnees, par la même écriture sûre,
// avec les mêmes droits. Le .bak n'est pas suivi s'il est un lien : le lien est remplacé.
bool conserverCopie(const Lieu& cible, const Lieu& donnees)
{
    Lecture source(ouvrirEnLecture(cible.dossier, cible.nom.data()));
    if (source.fichier == nullptr) {
        return false;
    }
    Ecriture copie;
    copie.dossier = donnees.dossier;
    struct stat modele {};
    bool reussi =
        composer(copie.nom, "%s%s", donnees.nom.data(), ".bak") &&
        fstat(fileno(source.fichier), &modele) == 0 &&
        ouvrirEcriture(copie, &modele, ouvrirCopieEnPlace(copie.dossier, copie.nom.data())) &&
        copierContenu(source.fichier, copie.fichier);
    return reussi && fermerEcriture(copie);
}

Ecriture::~Ecriture()
{
    int erreur = errno;
    if (fichier != nullptr) {
        std::fclose(fichier);
    }
    if (enPlace >= 0) {
        close(enPlace);
    }
    if (temporaire[0] != '\0') {
        unlinkat(dossier, temporaire.data(), 0);
    }
    errno = erreur;
}

bool remplacerContenu(const Lieu& lieu, const char* texte, std::size_t longueur)
{
    effacerTemporaires(lieu);
    Ecriture ecriture;
    ecriture.dossier = lieu.dossier;
    ecriture.nom = lieu.nom;
    int existant = openat(lieu.dossier, lieu.nom.data(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat modele {};
    if (existant >= 0 && fstat(existant, &modele) != 0) {
        close(existant);
        return false;
    }
    if (!ouvrirEcriture(ecriture, existant >= 0 ? &modele : nullptr, existant)) {
        return false;
    }
    std::fwrite(texte, 1, longueur, ecriture.fichier); // fermerEcriture voit l'échec
    return fermerEcriture(ecriture);
}

namespace {

// 0 si le fichier de données chemin, s'il existe, s'ouvre en écriture (sans rien y écrire),
// et si son dossier a encore de la place ; sinon errno.
int erreurDEcritureDe(const char* chemin)
{
    Lieu cible;
    if (!trouverCible(chemin, cible)) {
        return errno != 0 ? errno : EIO;
    }
    int fd = openat(cible.dossier, cible.nom.data(),
                    O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        return errno;
    }
    if (fd >= 0) {
        close(fd);
    }
    struct statvfs place {};
    if (fstatvfs(cible.dossier, &place) == 0 && place.f_bavail == 0) {
        return ENOSPC;
    }
    if (fd < 0 && faccessat(cible.dossier, ".", W_OK, 0) != 0) {
        return errno; // un fichier à créer dans un dossier où l'on ne peut pas écrire
    }
    return 0;
}

} // namespace

int erreurDEcriture(const char*& chemin)
{
    for (const char* c : {CHEMIN_CLIENTS, CHEMIN_COMMANDES}) {
        int erreur = erreurDEcritureDe(c);
        if (erreur != 0) {
            chemin = c;
            return erreur;
        }
    }
    int journal = erreurDuJournal(); // un journal qui ne reçoit plus rien, même ouvrable
    if (journal != 0) {
        chemin = CHEMIN_COMMANDES;
    }
    return journal;
}
