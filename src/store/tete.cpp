// La tête de la chaîne, commandes.tete dans le dossier du magasin : une ligne, l'état du
// journal à sa fin (composerEtat), remplacée par renommage sous le verrou après chaque ajout.
// Elle dit où le journal finit et par quelle empreinte : un journal manquant, raccourci ou
// remis d'une copie ne le suit plus, et un partage réseau qui garde en cache une taille
// ancienne du journal est attendu (deux secondes au plus) plutôt que cru.
#include "es/temps.hpp"
#include "store/chaine.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

constexpr int ESSAIS_TAILLE = 40; // 40 × 50 ms : plus que la seconde du cache d'un partage
constexpr long PAS_TAILLE_MS = 50;

// Vrai si le journal a, juste avant la position fin, l'empreinte donnée et son saut de ligne.
bool finitPar(int fd, long long fin, const Hex& empreinte)
{
    std::array<char, LONGUEUR_EMPREINTE + 1> lu{};
    auto n = static_cast<long long>(lu.size());
    return fin >= n && lireEnEntier(fd, lu.data(), lu.size(), static_cast<off_t>(fin - n)) &&
           std::memcmp(lu.data(), empreinte.data(), LONGUEUR_EMPREINTE) == 0 && lu.back() == '\n';
}

// Suit le journal de debut à fin depuis accord.etat ; la première faute arrête, avec sa
// ligne comptée depuis debut (premiere : le numéro de la ligne à debut). Avec ouvertes (lues
// depuis le début), chaque étape au comptoir est vérifiée contre sa commande.
bool relire(int fd, long long debut, long long fin, long long premiere, Accord& accord,
            Ouvertes* ouvertes = nullptr)
{
    long long ligne = premiere - 1;
    bool lu = parcourirLignes(fd, debut, fin, [&](const char* l, std::size_t n, long long) {
        ++ligne;
        if (ligne == 1 && sorteDe(l, n) == Sorte::Entete) {
            lirePremiereLigne(l, n, accord.etat);
            return true;
        }
        accord.faute = suivre(accord.etat, l, n, ouvertes);
        accord.ligne = ligne;
        return accord.faute == Faute::Aucune;
    });
    if (lu && accord.faute != Faute::Aucune) {
        errno = EBADMSG;
        return false;
    }
    return lu;
}

// Vrai si fd est sur un système de fichiers en réseau, dont le cache peut garder une taille
// dépassée : NFS, SMB, FUSE (GlusterFS…), Ceph, 9P. Ailleurs, un journal plus court que sa
// tête l'est vraiment.
bool surUnPartage(int fd)
{
    constexpr std::array<unsigned long, 7> partages{
        0x6969UL, 0x517BUL, 0xFF534D42UL, 0xFE534D42UL, 0x65735546UL, 0x00C36400UL, 0x01021997UL};
    struct statfs etat {};
    if (fstatfs(fd, &etat) != 0) {
        return true; // dans le doute, attendre
    }
    auto type = static_cast<unsigned long>(etat.f_type);
    return std::find(partages.begin(), partages.end(), type) != partages.end();
}

long long tailleDe(int fd)
{
    struct stat etat {};
    return fstat(fd, &etat) == 0 ? static_cast<long long>(etat.st_size) : -1;
}

} // namespace

char* tamponLignes()
{
    static std::array<char, TAILLE_TAMPON_LIGNES> tampon;
    return tampon.data();
}

bool lireTete(Tete& tete)
{
    tete = Tete{};
    Lieu lieu;
    if (!trouverCible(CHEMIN_TETE, lieu)) {
        return false;
    }
    Lecture lecture(ouvrirAJour(lieu));
    if (lecture.fichier == nullptr) {
        return errno == ENOENT;
    }
    std::array<char, 1024> texte{};
    std::size_t n = std::fread(texte.data(), 1, texte.size() - 1, lecture.fichier);
    if (std::ferror(lecture.fichier) != 0) {
        errno = EIO;
        return false;
    }
    if (n > 0 && texte[n - 1] == '\n') {
        --n;
    }
    if (!lireEtat(texte.data(), n, tete.etat, tete.taille)) {
        errno = EBADMSG;
        return false;
    }
    tete.presente = true;
    return true;
}

bool ecrireTete(const Etat& etat, long long taille)
{
    Lieu lieu;
    std::array<char, 1024> texte{};
    std::size_t n = composerEtat(etat, taille, texte.data(), texte.size() - 1);
    if (n == 0) {
        errno = EFBIG;
        return false;
    }
    texte[n] = '\n';
    return trouverCible(CHEMIN_TETE, lieu) && remplacerContenu(lieu, texte.data(), n + 1);
}

bool accorder(int fd, long long& taille, Accord& accord, bool teteIgnoree)
{
    accord.desaccord = false;
    accord.teteIllisible = false;
    accord.faute = Faute::Aucune;
    accord.ligne = 0;
    if (!lireTete(accord.tete)) {
        accord.teteIllisible = errno == EBADMSG;
        return false;
    }
    const Tete& tete = accord.tete;
    static Ouvertes ouvertes; // grandes : hors de la pile
    if (!tete.presente || teteIgnoree) {
        accord.etat = etatInitial();
        ouvertes = Ouvertes{};
        return relire(fd, 0, taille, 1, accord, &ouvertes);
    }
    // Plus court que la tête : peut-être le cache d'un partage, qui se met à jour.
    bool partage = taille < tete.taille && surUnPartage(fd);
    for (int essai = 0; partage && taille >= 0 && taille < tete.taille && essai < ESSAIS_TAILLE;
         ++essai) {
        patienterMs(PAS_TAILLE_MS);
        taille = tailleDe(fd);
    }
    if (taille < 0) {
        return false;
    }
    if (taille < tete.taille || !finitPar(fd, tete.taille, tete.etat.empreinte)) {
        accord.desaccord = true;
        errno = EBADMSG;
        return false;
    }
    accord.etat = tete.etat;
    // Des enregistrements après la tête : une exécution arrêtée avant de l'écrire. Une
    // annulation parmi eux demande le total de sa commande : tout est relu.
    if (taille == tete.taille || relire(fd, tete.taille, taille, 2, accord)) {
        return true;
    }
    if (accord.faute != Faute::Relire) {
        return false;
    }
    accord.etat = etatInitial();
    accord.faute = Faute::Aucune;
    ouvertes = Ouvertes{};
    return relire(fd, 0, taille, 1, accord, &ouvertes); // la tête est déjà vue à sa place
}

void direDesaccord(const Accord& accord)
{
    const Etat& tete = accord.tete.etat;
    if (accord.teteIllisible) {
        afficherErreur("magasin : %s ne se lit pas comme une tête de journal : rien n'est ajouté "
                       "à %s. Remettez-la depuis la copie de la nuit ; l'effacer fait relire "
                       "tout le journal, qui devient sa seule garantie.\n",
                       CHEMIN_TETE, CHEMIN_COMMANDES);
    } else if (accord.desaccord) {
        afficherErreur("magasin : %s ne finit pas comme %s le dit (commande n° %lld, empreinte "
                       "%.16s…, %lld octets) : le journal manque, a été raccourci ou remplacé "
                       "par une copie plus ancienne. Rien n'y est ajouté : remettez le bon "
                       "journal, ou acceptez la perte par « magasin --reprendre ».\n",
                       CHEMIN_COMMANDES, CHEMIN_TETE, tete.numero, tete.empreinte.data(),
                       accord.tete.taille);
    } else if (accord.faute != Faute::Aucune) {
        afficherErreur("magasin : %s ne se vérifie pas (%s) : rien n'y est ajouté ; voir "
                       "« magasin --verifier ».\n",
                       CHEMIN_COMMANDES, direFaute(accord.faute));
    }
}
