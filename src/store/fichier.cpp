// Lecture et écriture sûres des fichiers de données, partagés entre plusieurs exécutions,
// plusieurs comptes et plusieurs machines.
//
// Les sauvegardes de toutes les exécutions passent l'une après l'autre : chacune prend un
// verrou flock exclusif sur le fichier ordinaire « .magasin-verrou » du dossier qui contient
// le fichier qu'elle remplace (créé au besoin, jamais renommé ni effacé : un système de
// fichiers en réseau transmet ce verrou à son serveur), ou, quand ce fichier ne peut ni
// s'ouvrir ni se créer, sur le dossier lui-même. Le noyau rend le verrou si le processus
// meurt. Sous le verrou, la sauvegarde relit le fichier tel qu'il est, puis écrit le nouveau
// contenu dans un temporaire « <fichier>.<pid>.<n>.tmp » créé en exclusivité à côté de lui,
// sans suivre de lien. Le temporaire prend les droits, le propriétaire (ou au moins le
// groupe) de l'ancien fichier, est mis sur disque, puis renommé à sa place ; le dossier est
// mis sur disque à son tour. Un nouveau fichier, comme le dossier donnee/ qu'une première
// sauvegarde crée, a les droits 0666 (0777) moins le masque de l'utilisateur, et en plus la
// lecture et l'écriture du groupe dans un dossier setgid où le groupe écrit.
//
// Un fichier que le renommage ne peut pas remplacer (dossier qui ne prend pas de nouveau
// fichier, fichier d'un autre dans un dossier sticky) est réécrit en place, sans jamais être
// déchiré : un contenu plus long que l'ancien se fait d'abord de la place par des sauts de
// ligne en fin de fichier (un disque plein l'arrête là, l'ancien contenu intact), puis tout
// le nouveau contenu va en une écriture au début, complété de sauts de ligne jusqu'à
// l'ancienne longueur, est mis sur disque, puis le fichier est tronqué à sa longueur et remis
// sur disque ; à chaque instant il se lit comme l'ancien contenu ou comme le nouveau.
//
// Un fichier de données qui est un lien symbolique le reste : c'est sa cible qui est
// remplacée, ou créée. Un lien posé dans un dossier où le groupe ou les autres écrivent
// n'est suivi que s'il appartient à l'utilisateur, au propriétaire du dossier ou à root
// (la règle fs.protected_symlinks du noyau, étendue à tout dossier partagé) : le chargement
// comme la sauvegarde le résolvent ici, et un lien refusé est un fichier qui ne s'ouvre pas.
// Les temporaires laissés par une exécution tuée sont effacés, sous le verrou, par la
// sauvegarde suivante du même fichier.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* DOSSIER_DONNEES = "donnee";
constexpr const char* NOM_VERROU = ".magasin-verrou";
constexpr int ESSAIS_TEMPORAIRE = 100;
constexpr int TAILLE_BLOC = 4096;
constexpr int LIENS_MAX = 40; // comme le noyau, avant ELOOP
constexpr mode_t DROITS_NOUVEAU = 0666;
constexpr mode_t DROITS_DOSSIER = 0777;
constexpr long ATTENTE_AVANT_MESSAGE_MS = 2000;
constexpr long PAS_D_ATTENTE_MS = 10;

// Le contenu d'une écriture en place, assemblé avant d'être écrit d'un coup. Un fichier de
// données en fait au plus quelques dizaines de kilo-octets ; une copie .bak en place plus
// grande que ceci échoue (EFBIG), le fichier restant intact.
constexpr std::size_t TAILLE_EN_PLACE = std::size_t{1} << 20;
std::array<char, TAILLE_EN_PLACE> tamponEnPlace;

bool composer(Chemin& nom, const char* format, const char* a, const char* b)
{
    int longueur = std::snprintf(nom.data(), nom.size(), format, a, b);
    if (longueur < 0 || longueur >= static_cast<int>(nom.size())) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// Sépare chemin en dossier et nom de fichier.
void separer(const char* chemin, Chemin& dossier, const char*& nom)
{
    const char* barre = std::strrchr(chemin, '/');
    if (barre == nullptr) {
        std::snprintf(dossier.data(), dossier.size(), ".");
        nom = chemin;
        return;
    }
    int longueur = barre == chemin ? 1 : static_cast<int>(barre - chemin);
    std::snprintf(dossier.data(), dossier.size(), "%.*s", longueur, chemin);
    nom = barre + 1;
}

// L'état du dossier qui contient chemin. Faux, errno posé.
bool etatDuDossier(const char* chemin, struct stat& etat)
{
    Chemin dossier{};
    const char* nom = nullptr;
    separer(chemin, dossier, nom);
    return stat(dossier.data(), &etat) == 0;
}

// Les droits d'un nouveau fichier (ou dossier) créé dans un dossier d'état donné.
mode_t droitsNouveaux(const struct stat& dossier, mode_t base)
{
    mode_t masque = umask(0);
    umask(masque);
    mode_t droits = base & ~masque;
    if ((dossier.st_mode & S_ISGID) != 0 && (dossier.st_mode & S_IWGRP) != 0) {
        droits |= (S_IRGRP | S_IWGRP | (base & S_IXGRP)); // un dossier de groupe, partagé
    }
    return droits;
}

// Donne à fd, tout juste créé dans le dossier de chemin, les droits d'un nouveau fichier.
void donnerDroitsNouveaux(int fd, const char* chemin)
{
    struct stat dossier {};
    if (etatDuDossier(chemin, dossier)) {
        fchmod(fd, droitsNouveaux(dossier, DROITS_NOUVEAU));
    }
}

bool estChiffres(const char*& c)
{
    const char* debut = c;
    while (*c >= '0' && *c <= '9') {
        ++c;
    }
    return c != debut;
}

// Vrai pour un temporaire du programme : « base.<pid>.<n>.tmp » ou « base.bak.<pid>.<n>.tmp ».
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
    return estChiffres(c) && *c++ == '.' && estChiffres(c) && std::strcmp(c, ".tmp") == 0;
}

// Efface, dans le dossier de chemin, les temporaires que des exécutions tuées ont laissés :
// des fichiers ordinaires seulement. Appelée sous le verrou : aucun temporaire n'est alors en
// cours d'écriture.
void effacerTemporaires(const char* chemin)
{
    Chemin dossier{};
    const char* base = nullptr;
    separer(chemin, dossier, base);
    DIR* liste = opendir(dossier.data());
    if (liste == nullptr) {
        return;
    }
    for (const dirent* entree = readdir(liste); entree != nullptr; entree = readdir(liste)) {
        struct stat etat {};
        if (estTemporaireDe(entree->d_name, base) &&
            fstatat(dirfd(liste), entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode)) {
            unlinkat(dirfd(liste), entree->d_name, 0);
        }
    }
    closedir(liste);
}

void synchroniserDossier(const char* chemin)
{
    Chemin dossier{};
    const char* nom = nullptr;
    separer(chemin, dossier, nom);
    int fd = open(dossier.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Le renommage a déjà eu lieu : un échec ici ne change rien à ce qui est sur disque,
        // et la sauvegarde ne doit pas se dire ratée alors que le fichier est remplacé.
        fsync(fd);
        close(fd);
    }
}

// Vrai si le lien lien, d'état etat, peut être suivi : hors d'un dossier où le groupe ou
// les autres écrivent, ou posé par l'utilisateur, le propriétaire du dossier ou root.
bool lienPermis(const char* lien, const struct stat& etat)
{
    struct stat dossier {};
    if (!etatDuDossier(lien, dossier)) {
        return false;
    }
    if ((dossier.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return etat.st_uid == geteuid() || etat.st_uid == dossier.st_uid || etat.st_uid == 0;
}

// Un lien de plus sur le chemin de cible : cible devient ce qu'il désigne. Faux, errno posé
// (EACCES pour un lien qu'un autre compte a posé).
bool suivreLien(Chemin& cible, const struct stat& etat)
{
    if (!lienPermis(cible.data(), etat)) {
        errno = EACCES;
        return false;
    }
    Chemin lien{};
    ssize_t n = readlink(cible.data(), lien.data(), lien.size() - 1);
    if (n < 0) {
        return false;
    }
    lien[static_cast<std::size_t>(n)] = '\0';
    Chemin dossier{};
    const char* nom = nullptr;
    separer(cible.data(), dossier, nom);
    return lien[0] == '/' ? composer(cible, "%s%s", lien.data(), "")
                          : composer(cible, "%s/%s", dossier.data(), lien.data());
}

// Le fichier que désigne chemin : chemin lui-même, ou, s'il est un lien, le bout de la chaîne
// de liens, suivie lien par lien depuis le dossier de chacun, même quand ce bout n'existe pas
// encore. Le dossier donnee/ lui-même, s'il est un lien, suit la même règle.
bool trouverCible(const char* chemin, Chemin& cible)
{
    struct stat etat {};
    if (lstat(DOSSIER_DONNEES, &etat) == 0 && S_ISLNK(etat.st_mode) &&
        !lienPermis(DOSSIER_DONNEES, etat)) {
        errno = EACCES;
        return false;
    }
    if (!composer(cible, "%s%s", chemin, "")) {
        return false;
    }
    for (int sauts = 0; sauts < LIENS_MAX; ++sauts) {
        if (lstat(cible.data(), &etat) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(etat.st_mode)) {
            return true;
        }
        if (!suivreLien(cible, etat)) {
            return false;
        }
    }
    errno = ELOOP;
    return false;
}

// Millisecondes d'une horloge qui ne recule jamais.
long long maintenantMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void patienter(long ms)
{
    timespec pas{0, ms * 1000000};
    nanosleep(&pas, nullptr); // interrompu par un signal : l'essai suivant vient plus tôt
}

bool bloquerSurVerrou(int fd)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) { // un signal de fin attend la fin de la sauvegarde
            return false;
        }
    }
    return true;
}

// Prend le verrou ; au-delà de deux secondes d'attente, le dit une fois et attend encore.
bool prendreVerrou(int fd)
{
    long long limite = maintenantMs() + ATTENTE_AVANT_MESSAGE_MS;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return false;
        }
        if (maintenantMs() >= limite) {
            afficherErreur("Sauvegarde en attente : une autre séance de magasin enregistre dans "
                           "donnee/...\n");
            return bloquerSurVerrou(fd);
        }
        patienter(PAS_D_ATTENTE_MS);
    }
    return true;
}

// Ouvre le fichier de verrou d'un dossier, créé s'il manque ; -1 s'il ne peut ni s'ouvrir
// ni se créer, ou s'il n'est pas un fichier ordinaire. Un fichier que ce compte ne peut pas
// écrire se verrouille quand même, en lecture : tous prennent ainsi le même verrou.
int ouvrirFichierVerrou(const char* dossier)
{
    Chemin nom{};
    if (!composer(nom, "%s/%s", dossier, NOM_VERROU)) {
        return -1;
    }
    constexpr int options = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(nom.data(), O_RDWR | O_CREAT | O_EXCL | options, DROITS_NOUVEAU);
    if (fd >= 0) {
        donnerDroitsNouveaux(fd, nom.data());
    } else if (errno == EEXIST) {
        fd = open(nom.data(), O_RDWR | options);
        if (fd < 0 && errno == EACCES) {
            fd = open(nom.data(), O_RDONLY | options);
        }
    }
    struct stat etat {};
    if (fd >= 0 && (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

bool verrouiller(Verrou& verrou, const char* cible)
{
    Chemin dossier{};
    const char* nom = nullptr;
    separer(cible, dossier, nom);
    verrou.fd = ouvrirFichierVerrou(dossier.data());
    if (verrou.fd < 0) { // un dossier qui ne prend pas de nouveau fichier : son propre verrou
        verrou.fd = open(dossier.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return verrou.fd >= 0 && prendreVerrou(verrou.fd);
}

bool creerDossierDonnees()
{
    struct stat etat {};
    if (lstat(DOSSIER_DONNEES, &etat) == 0 || errno != ENOENT) {
        return true; // ce qui est là sera essayé tel quel
    }
    if (mkdir(DOSSIER_DONNEES, DROITS_DOSSIER) != 0) {
        return errno == EEXIST;
    }
    struct stat ici {};
    if (stat(".", &ici) == 0) {
        chmod(DOSSIER_DONNEES, droitsNouveaux(ici, DROITS_DOSSIER) | (ici.st_mode & S_ISGID));
    }
    return true;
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

// Vrai si un renommage ne pourra pas remplacer cible, d'état etat : dans un dossier sticky,
// seul le propriétaire du fichier ou du dossier (ou root) le peut.
bool renommageRefuse(const char* cible, const struct stat& etat)
{
    struct stat dossier {};
    uid_t moi = geteuid();
    return etatDuDossier(cible, dossier) && (dossier.st_mode & S_ISVTX) != 0 && moi != 0 &&
           etat.st_uid != moi && dossier.st_uid != moi;
}

// Crée en exclusivité, sans suivre de lien, un temporaire neuf à côté de la cible, avec les
// droits et le propriétaire de modele (ou ceux d'un nouveau fichier). Rend le descripteur,
// ou -1, errno posé.
int creerTemporaire(Ecriture& ecriture, const struct stat* modele)
{
    mode_t droits = modele != nullptr ? (modele->st_mode & 0777) : DROITS_NOUVEAU;
    for (int n = 0; n < ESSAIS_TEMPORAIRE; ++n) {
        std::array<char, 32> suffixe{};
        std::snprintf(suffixe.data(), suffixe.size(), "%ld.%d", static_cast<long>(getpid()), n);
        if (!composer(ecriture.temporaire, "%s.%s.tmp", ecriture.cible.data(), suffixe.data())) {
            break;
        }
        int fd = open(ecriture.temporaire.data(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, droits);
        if (fd >= 0) {
            if (modele != nullptr) {
                copierDroits(fd, *modele);
            } else {
                donnerDroitsNouveaux(fd, ecriture.cible.data());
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

// Ouvre l'écriture de ecriture.cible : un temporaire, ou la cible elle-même quand le
// renommage ne pourrait pas la remplacer, ou que son dossier ne prend pas de temporaire, et
// que enPlace (-1, ou un descripteur ouvert en écriture sur la cible, que l'on reprend) le
// permet. Faux, errno posé.
bool ouvrirEcriture(Ecriture& ecriture, const struct stat* modele, int enPlace)
{
    struct stat existant {};
    bool refuse = enPlace >= 0 && fstat(enPlace, &existant) == 0 &&
                  renommageRefuse(ecriture.cible.data(), existant);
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

bool ecrireTout(int fd, const char* debut, std::size_t taille)
{
    std::size_t fait = 0;
    while (fait < taille) {
        ssize_t n = pwrite(fd, debut + fait, taille - fait, static_cast<off_t>(fait));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        fait += static_cast<std::size_t>(n);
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

// Le contenu assemblé écrit d'un coup au début de la cible, complété de sauts de ligne
// jusqu'à l'ancienne longueur, mis sur disque, puis la cible tronquée à sa longueur et remise
// sur disque ; un contenu plus long que l'ancien a d'abord sa place. Faux, errno posé.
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
    std::size_t total = std::max(nouvelle, static_cast<std::size_t>(ecriture.ancienneTaille));
    if (total >= tamponEnPlace.size()) {
        errno = EFBIG;
        return false;
    }
    std::memset(tamponEnPlace.data() + nouvelle, '\n', total - nouvelle);
    int fd = ecriture.enPlace;
    auto ancienne = static_cast<std::size_t>(ecriture.ancienneTaille);
    return allonger(fd, ancienne, total) && ecrireTout(fd, tamponEnPlace.data(), total) &&
           fsync(fd) == 0 && ftruncate(fd, static_cast<off_t>(nouvelle)) == 0 && fsync(fd) == 0;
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
    if (!reussi || std::rename(ecriture.temporaire.data(), ecriture.cible.data()) != 0) {
        return false;
    }
    ecriture.temporaire[0] = '\0';
    synchroniserDossier(ecriture.cible.data());
    return true;
}

bool fermerEcriture(Ecriture& ecriture)
{
    return ecriture.enPlace >= 0 ? terminerEnPlace(ecriture) : terminerTemporaire(ecriture);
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
int ouvrirCopieEnPlace(const char* nomCopie)
{
    int fd = open(nomCopie, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat etat {};
    if (fd >= 0 && (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Garde le contenu actuel de cible dans chemin.bak, par la même écriture sûre, avec les
// mêmes droits. Le .bak n'est pas suivi s'il est un lien : le lien est remplacé.
bool conserverCopie(const char* cible, const char* chemin)
{
    Lecture source(ouvrirEnLecture(cible));
    if (source.fichier == nullptr) {
        return false;
    }
    Ecriture copie;
    struct stat modele {};
    bool reussi = composer(copie.cible, "%s%s", chemin, ".bak") &&
                  fstat(fileno(source.fichier), &modele) == 0 &&
                  ouvrirEcriture(copie, &modele, ouvrirCopieEnPlace(copie.cible.data())) &&
                  copierContenu(source.fichier, copie.fichier);
    return reussi && fermerEcriture(copie);
}

Empreinte empreinteDe(const struct stat& etat)
{
    Empreinte e;
    e.appareil = etat.st_dev;
    e.inode = etat.st_ino;
    e.taille = etat.st_size;
    e.secondes = etat.st_mtim.tv_sec;
    e.nanosecondes = etat.st_mtim.tv_nsec;
    e.connue = true;
    return e;
}

} // namespace

Empreinte empreinteOuverte(int fd)
{
    struct stat etat {};
    return fstat(fd, &etat) == 0 ? empreinteDe(etat) : Empreinte{};
}

Empreinte empreinteActuelle(const char* chemin)
{
    struct stat etat {};
    return stat(chemin, &etat) == 0 ? empreinteDe(etat) : Empreinte{};
}

bool memeEmpreinte(const Empreinte& a, const Empreinte& b)
{
    return a.connue == b.connue && a.appareil == b.appareil && a.inode == b.inode &&
           a.taille == b.taille && a.secondes == b.secondes && a.nanosecondes == b.nanosecondes;
}

Lecture::~Lecture()
{
    if (fichier != nullptr) {
        int erreur = errno;
        std::fclose(fichier); // en lecture seule : rien ne peut s'y perdre
        errno = erreur;
    }
}

Verrou::~Verrou()
{
    if (fd >= 0) {
        int erreur = errno;
        close(fd); // rend aussi le verrou flock
        errno = erreur;
    }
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
        std::remove(temporaire.data());
    }
    errno = erreur;
}

std::FILE* ouvrirEnLecture(const char* chemin)
{
    int fd = open(chemin, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat etat {};
    bool lu = fstat(fd, &etat) == 0;
    if (!lu || !S_ISREG(etat.st_mode)) {
        int erreur = !lu ? errno : S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = erreur;
        return nullptr;
    }
    std::FILE* fichier = fdopen(fd, "r");
    if (fichier == nullptr) {
        int erreur = errno;
        close(fd);
        errno = erreur;
    }
    return fichier;
}

std::FILE* ouvrirDonnees(const char* chemin)
{
    Chemin cible{};
    return trouverCible(chemin, cible) ? ouvrirEnLecture(cible.data()) : nullptr;
}

bool commencerSauvegarde(Sauvegarde& sauvegarde, const char* chemin)
{
    sauvegarde.chemin = chemin;
    if (!creerDossierDonnees() || !trouverCible(chemin, sauvegarde.cible) ||
        !verrouiller(sauvegarde.verrou, sauvegarde.cible.data())) {
        return false;
    }
    sauvegarde.relue.fichier = ouvrirEnLecture(sauvegarde.cible.data());
    return sauvegarde.relue.fichier != nullptr || errno == ENOENT;
}

bool commencerEcriture(Sauvegarde& sauvegarde, CompteRendu& compteRendu)
{
    Ecriture& ecriture = sauvegarde.ecriture;
    effacerTemporaires(sauvegarde.cible.data());
    effacerTemporaires(sauvegarde.chemin); // ceux du .bak, toujours dans donnee/
    std::snprintf(ecriture.cible.data(), ecriture.cible.size(), "%s", sauvegarde.cible.data());
    if (sauvegarde.relue.fichier == nullptr) {
        return ouvrirEcriture(ecriture, nullptr, -1);
    }
    // Un fichier que l'on ne peut pas ouvrir en écriture n'est jamais remplacé.
    int fd = open(ecriture.cible.data(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat modele {};
    if (fd < 0 || fstat(fd, &modele) != 0) {
        int erreur = errno;
        if (fd >= 0) {
            close(fd);
        }
        errno = erreur;
        return false;
    }
    if (sauvegarde.aConserver) {
        if (!conserverCopie(ecriture.cible.data(), sauvegarde.chemin)) {
            int erreur = errno;
            close(fd);
            errno = erreur;
            return false;
        }
        compteRendu.conserve = true;
    }
    return ouvrirEcriture(ecriture, &modele, fd);
}

bool terminerEcriture(Sauvegarde& sauvegarde)
{
    return fermerEcriture(sauvegarde.ecriture);
}

bool conclureLecture(std::FILE* fichier, const char* chemin, int nbLus, bool illisible, bool plein,
                     bool signaler)
{
    illisible = !plein && (illisible || std::ferror(fichier) != 0);
    if (illisible && signaler) {
        afficherErreur("Attention : %s est illisible à partir de l'enregistrement n° %d ; la "
                       "suite du fichier est ignorée.\n",
                       chemin, nbLus + 1);
    }
    return illisible || plein;
}

bool dossierDonneesAbsent()
{
    struct stat etat {};
    return lstat(DOSSIER_DONNEES, &etat) != 0 && errno == ENOENT;
}
