// Lecture et écriture sûres des fichiers de données, partagés entre plusieurs exécutions.
//
// Les sauvegardes de toutes les exécutions passent l'une après l'autre : chacune prend un
// verrou flock sur le dossier donnee/ lui-même (pas de fichier de verrou, et le noyau le
// rend si le processus meurt), relit le fichier tel qu'il est, puis écrit le nouveau
// contenu dans un temporaire « <fichier>.<pid>.<n>.tmp » créé en exclusivité à côté du
// fichier visé, sans suivre de lien. Le temporaire prend les droits et le propriétaire de
// l'ancien fichier, est mis sur disque, puis renommé à sa place ; le dossier est mis sur
// disque à son tour. Un fichier de données qui est un lien symbolique le reste : c'est sa
// cible qui est remplacée. Les temporaires laissés par une exécution tuée sont effacés,
// sous le verrou, par la sauvegarde suivante du même fichier.
#include "store/fichier.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(TAILLE_CHEMIN >= PATH_MAX, "realpath écrit jusqu'à PATH_MAX octets");

namespace {

constexpr const char* DOSSIER_DONNEES = "donnee";
constexpr int ESSAIS_TEMPORAIRE = 100;
constexpr int TAILLE_BLOC = 4096;
constexpr mode_t DROITS_NOUVEAU = 0666; // comme fopen : le masque de l'utilisateur s'applique

using Chemin = std::array<char, TAILLE_CHEMIN>;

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

bool estChiffres(const char*& c)
{
    const char* debut = c;
    while (*c >= '0' && *c <= '9') {
        ++c;
    }
    return c != debut;
}

// Vrai pour un temporaire de base : « base.tmp » ou « base.bak.tmp » (anciens noms fixes),
// « base.<pid>.<n>.tmp » ou « base.bak.<pid>.<n>.tmp ».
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
    if (std::strcmp(c, "tmp") == 0) {
        return true;
    }
    return estChiffres(c) && *c++ == '.' && estChiffres(c) && std::strcmp(c, ".tmp") == 0;
}

// Efface, dans le dossier de chemin, les temporaires que des exécutions tuées ont laissés.
// Appelée sous le verrou : aucun temporaire n'est alors en cours d'écriture.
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
        Chemin ancien{};
        if (estTemporaireDe(entree->d_name, base) &&
            composer(ancien, "%s/%s", dossier.data(), entree->d_name)) {
            std::remove(ancien.data());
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

// Crée en exclusivité, sans suivre de lien, un temporaire neuf à côté de cible, avec les
// droits et le propriétaire de modele (ou ceux d'un nouveau fichier si modele vaut -1).
bool creerTemporaire(EcritureSure& ecriture, int modele)
{
    struct stat etat {};
    bool copier = modele >= 0 && fstat(modele, &etat) == 0;
    mode_t droits = copier ? (etat.st_mode & 0777) : DROITS_NOUVEAU;
    int fd = -1;
    for (int n = 0; fd < 0 && n < ESSAIS_TEMPORAIRE; ++n) {
        std::array<char, 32> suffixe{};
        std::snprintf(suffixe.data(), suffixe.size(), "%ld.%d", static_cast<long>(getpid()), n);
        if (!composer(ecriture.temporaire, "%s.%s.tmp", ecriture.cible.data(), suffixe.data())) {
            break;
        }
        fd = open(ecriture.temporaire.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  droits);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        int erreur = errno;
        ecriture.temporaire[0] = '\0'; // ce nom n'est pas à nous : ne jamais l'effacer
        errno = erreur;
        return false;
    }
    if (copier) {
        // Au pire, sans ces deux appels, le fichier garde des droits plus stricts que l'ancien.
        fchown(fd, etat.st_uid, etat.st_gid);
        fchmod(fd, etat.st_mode & 07777);
    }
    ecriture.fichier = fdopen(fd, "w");
    if (ecriture.fichier == nullptr) {
        int erreur = errno;
        close(fd);
        std::remove(ecriture.temporaire.data());
        errno = erreur;
        return false;
    }
    return true;
}

// Le temporaire écrit, vidé, mis sur disque et fermé sans erreur ; sinon faux, errno posé.
bool fermerTemporaire(EcritureSure& ecriture)
{
    std::FILE* fichier = ecriture.fichier;
    ecriture.fichier = nullptr;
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
    return reussi;
}

void abandonner(EcritureSure& ecriture)
{
    int erreur = errno;
    if (ecriture.fichier != nullptr) {
        std::fclose(ecriture.fichier);
        ecriture.fichier = nullptr;
    }
    if (ecriture.temporaire[0] != '\0') {
        std::remove(ecriture.temporaire.data());
    }
    errno = erreur;
}

bool copierContenu(std::FILE* source, std::FILE* destination)
{
    std::array<char, TAILLE_BLOC> bloc{};
    std::size_t lus = std::fread(bloc.data(), 1, bloc.size(), source);
    while (lus > 0) {
        if (std::fwrite(bloc.data(), 1, lus, destination) != lus) {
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

// Garde le contenu actuel de cible dans chemin.bak, par la même écriture sûre, avec les
// mêmes droits. Le .bak n'est pas suivi s'il est un lien : le lien est remplacé.
bool conserverCopie(const char* cible, const char* chemin)
{
    Chemin nomCopie{};
    if (!composer(nomCopie, "%s%s", chemin, ".bak")) {
        return false;
    }
    std::FILE* source = ouvrirEnLecture(cible);
    if (source == nullptr) {
        return false;
    }
    EcritureSure copie;
    std::snprintf(copie.cible.data(), copie.cible.size(), "%s", nomCopie.data());
    bool reussi = creerTemporaire(copie, fileno(source));
    reussi = reussi && copierContenu(source, copie.fichier);
    int erreur = errno;
    std::fclose(source);
    errno = erreur;
    reussi = reussi && fermerTemporaire(copie) &&
             std::rename(copie.temporaire.data(), copie.cible.data()) == 0;
    if (!reussi) {
        abandonner(copie);
        return false;
    }
    synchroniserDossier(copie.cible.data());
    afficherErreur("Ancien contenu de %s conservé dans %s\n", chemin, nomCopie.data());
    return true;
}

} // namespace

std::FILE* ouvrirEnLecture(const char* chemin)
{
    int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

bool commencerRelecture(Relecture& relecture, const char* chemin, std::FILE*& fichier)
{
    relecture = Relecture{};
    fichier = nullptr;
    int verrou = open(DOSSIER_DONNEES, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (verrou < 0) {
        return false;
    }
    relecture.verrou = verrou;
    int issue = flock(verrou, LOCK_EX);
    while (issue != 0 && errno == EINTR) { // un signal de fin attend la fin de la sauvegarde
        issue = flock(verrou, LOCK_EX);
    }
    if (issue == 0) {
        fichier = ouvrirEnLecture(chemin);
    }
    if (issue != 0 || (fichier == nullptr && errno != ENOENT)) {
        rendreVerrou(relecture);
        return false;
    }
    relecture.existe = fichier != nullptr;
    return true;
}

void rendreVerrou(Relecture& relecture)
{
    if (relecture.verrou >= 0) {
        int erreur = errno;
        close(relecture.verrou); // rend aussi le verrou flock
        relecture.verrou = -1;
        errno = erreur;
    }
}

bool commencerEcriture(Relecture& relecture, EcritureSure& ecriture, const char* chemin)
{
    if (relecture.verrou < 0) {
        errno = ENOLCK;
        return false;
    }
    // Un lien symbolique reste un lien : c'est sa cible que l'on remplace.
    bool existe = realpath(chemin, ecriture.cible.data()) != nullptr;
    bool reussi = existe || (errno == ENOENT && composer(ecriture.cible, "%s%s", chemin, ""));
    int modele = -1;
    if (reussi) {
        effacerTemporaires(ecriture.cible.data());
        effacerTemporaires(chemin); // ceux du .bak, toujours dans donnee/
        modele = existe ? open(ecriture.cible.data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        reussi = creerTemporaire(ecriture, modele);
    }
    int erreur = errno;
    if (modele >= 0) {
        close(modele);
    }
    errno = erreur;
    if (!reussi) {
        rendreVerrou(relecture);
    }
    return reussi;
}

bool terminerEcriture(Relecture& relecture, EcritureSure& ecriture, const char* chemin)
{
    bool conserver = relecture.existe && relecture.aConserver;
    bool reussi = fermerTemporaire(ecriture) &&
                  (!conserver || conserverCopie(ecriture.cible.data(), chemin)) &&
                  std::rename(ecriture.temporaire.data(), ecriture.cible.data()) == 0;
    if (reussi) {
        synchroniserDossier(ecriture.cible.data());
    } else {
        abandonner(ecriture);
    }
    rendreVerrou(relecture);
    return reussi;
}

bool conclureLecture(std::FILE* fichier, const char* chemin, int nbLus, bool illisible, bool plein,
                     bool signaler)
{
    illisible = !plein && (illisible || std::ferror(fichier) != 0);
    std::fclose(fichier);
    if (illisible && signaler) {
        afficherErreur("Attention : données illisibles dans %s après %d enregistrements ; la "
                       "suite du fichier est ignorée.\n",
                       chemin, nbLus);
    }
    return illisible || plein;
}
