// Les briques des fichiers de données (usage interne au stockage), une par souci : chemins
// et droits (chemins.cpp), règle des liens (liens.cpp), verrou (verrou.cpp), écriture sûre
// (ecriture.cpp), lecture et empreintes (lecture.cpp), étapes d'une sauvegarde
// (sauvegarde.cpp). Un nouveau fichier de données s'écrit avec elles.
#pragma once

#include "es/messages.hpp"
#include "es/nombres.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

constexpr int TAILLE_CHEMIN = 4096;
using Chemin = std::array<char, TAILLE_CHEMIN>;

constexpr const char* DOSSIER_DONNEES = "donnee";
// Au-delà, un fichier n'est pas un fichier de données du programme (qui en écrit quelques
// dizaines de kilo-octets) : il n'est ni copié en .bak ni réécrit en place.
constexpr long long TAILLE_DONNEES_MAX = 1LL << 20;
constexpr mode_t DROITS_NOUVEAU = 0666;
constexpr mode_t DROITS_DOSSIER = 0777;

// Les dossiers qu'une résolution a traversés pour arriver au dossier qu'elle tient, en
// colonnes, depuis son départ (ou la racine où un lien absolu l'a ramenée) : un « .. » doit
// ramener au dernier. Au-delà de PROFONDEUR_MAX, la résolution échoue (ENAMETOOLONG).
constexpr int PROFONDEUR_MAX = 256;
struct Traversee {
    std::array<dev_t, PROFONDEUR_MAX> appareil{};
    std::array<ino_t, PROFONDEUR_MAX> inode{};
    int nb = 0;
};

// Un fichier de données trouvé : le dossier qui le contient, ouvert une fois (O_PATH), et son
// nom dans ce dossier. Tout ce qu'une sauvegarde y fait (verrou, relecture, temporaire,
// renommage, copie, effacement) passe par ce descripteur et plus jamais par le chemin : un
// dossier échangé contre un lien une fois le chemin résolu n'y change rien. Le destructeur
// ferme le dossier.
struct Lieu {
    int dossier = -1;
    Chemin nom{};        // sans barre ; « . » pour un chemin qui finit par une barre
    Traversee traversee; // les dossiers par lesquels on est arrivé à dossier
    Lieu() = default;
    Lieu(const Lieu&) = delete;
    Lieu& operator=(const Lieu&) = delete;
    ~Lieu();
};

// Lit (pread) ou écrit (pwrite) taille octets de debut à la position donnée de fd, en
// reprenant après un signal ou un transfert partiel. Faux, errno posé (EIO pour une fin de
// fichier avant la fin).
bool lireEnEntier(int fd, char* debut, std::size_t taille, off_t position);
bool ecrireEnEntier(int fd, const char* debut, std::size_t taille, off_t position);

// Chemins et droits. composer écrit format (deux %s, a et b) dans nom ; faux, ENAMETOOLONG,
// s'il n'y tient pas.
bool composer(Chemin& nom, const char* format, const char* a, const char* b);
// Le dossier ouvert dossier (O_PATH) rouvert en lecture, pour le lister, le mettre sur
// disque ou le verrouiller ; -1, errno posé.
int ouvrirDossier(int dossier);
// La liste du dossier ouvert dossier, à fermer par closedir ; nullptr, errno posé.
DIR* ouvrirListe(int dossier);
// Vrai si le fichier ouvert fd, trouvé dans le dossier ouvert dossier, y est monté (un
// registre monté par un conteneur) : la liste du dossier ne le connaît pas, et un renommage
// ne peut pas le remplacer.
bool pointDeMontage(int fd, int dossier);
// Les droits d'un nouveau fichier (ou dossier) créé dans un dossier d'état donné.
mode_t droitsNouveaux(const struct stat& dossier, mode_t base);
// Donne à fd, tout juste créé dans le dossier ouvert dossier, les droits d'un nouveau fichier.
void donnerDroitsNouveaux(int fd, int dossier);
// Crée donnee/ s'il n'existe pas ; faux, errno posé.
bool creerDossierDonnees();

// Résolvent chemin composant après composant depuis le dossier courant (ou la racine) :
// chaque lien rencontré, sur le chemin du dossier comme sur celui de la cible d'un autre
// lien, suit la règle des liens (liens.cpp). trouverDossier s'arrête au dernier composant,
// qui n'est pas suivi ; trouverCible le suit jusqu'au bout de la chaîne de liens, même quand
// ce bout n'existe pas encore ; suivreNom fait de même depuis un lieu déjà trouvé. Faux,
// errno posé (EACCES pour un lien refusé, ENOENT pour un dossier absent).
bool trouverDossier(const char* chemin, Lieu& lieu);
bool trouverCible(const char* chemin, Lieu& cible);
bool suivreNom(const Lieu& depart, Lieu& cible);

// Prend le verrou du dossier de cible. Faux, errno posé.
bool verrouiller(Verrou& verrou, const Lieu& cible);
// Vrai si tenu est pris et verrouille le dossier de cible.
bool couvre(const Verrou* tenu, const Lieu& cible);

// Ouvre nom, dans le dossier ouvert dossier, en lecture s'il est un fichier ordinaire, sans
// suivre de lien ni jamais bloquer (une file FIFO n'attend pas d'écrivain) ; nullptr sinon,
// errno posé (EISDIR pour un dossier, EINVAL pour un autre fichier spécial).
std::FILE* ouvrirEnLecture(int dossier, const char* nom);
// Ouvre en lecture le fichier cible tel que le serveur l'a, même sur un partage réseau dont
// le cache garde l'ancien ; nullptr, errno posé (ESTALE s'il ne se stabilise pas).
std::FILE* ouvrirAJour(const Lieu& cible);
// Ouvre en lecture le fichier de données chemin, liens résolus comme pour une sauvegarde
// (un lien refusé : EACCES), à jour comme ouvrirAJour.
std::FILE* ouvrirDonnees(const char* chemin);

// L'empreinte du fichier ouvert fd, de cible, ou du fichier de données chemin (liens
// résolus) ; connue fausse s'il manque.
Empreinte empreinteOuverte(int fd);
Empreinte empreinteActuelle(const Lieu& cible);
Empreinte empreinteDonnees(const char* chemin);
bool memeEmpreinte(const Empreinte& a, const Empreinte& b);

// Un descripteur ouvert, fermé par son destructeur sur tous les chemins.
struct Descripteur {
    int fd = -1;
    explicit Descripteur(int f) : fd(f) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur();
};

// Un fichier ouvert en lecture, fermé par son destructeur sur tous les chemins.
struct Lecture {
    std::FILE* fichier = nullptr;
    Lecture() = default;
    explicit Lecture(std::FILE* f) : fichier(f) {}
    Lecture(const Lecture&) = delete;
    Lecture& operator=(const Lecture&) = delete;
    ~Lecture();
};

// L'écriture qui remplace un fichier : un temporaire créé à côté de lui et renommé à sa
// place une fois écrit et mis sur disque, ou, quand le renommage ne peut pas le remplacer,
// le fichier lui-même réécrit en place d'un seul coup. Le destructeur abandonne une
// écriture inachevée : le temporaire est effacé, le fichier réécrit en place reste intact.
struct Ecriture {
    std::FILE* fichier = nullptr; // le temporaire, ou le contenu assemblé en mémoire
    int dossier = -1;             // celui d'un Lieu, qui dure plus longtemps que l'écriture
    Chemin nom{};                 // le fichier remplacé, dans dossier
    Chemin temporaire{};     // dans dossier ; vide : écriture en place, ou temporaire renommé
    int enPlace = -1;        // la cible ouverte, quand elle est réécrite en place
    long ancienneTaille = 0; // sa longueur avant l'écriture en place
    Ecriture() = default;
    Ecriture(const Ecriture&) = delete;
    Ecriture& operator=(const Ecriture&) = delete;
    ~Ecriture();
};

// Ouvre l'écriture de ecriture.nom : un temporaire, ou la cible elle-même quand le
// renommage ne pourrait pas la remplacer, ou que son dossier ne prend pas de temporaire, et
// que enPlace (-1, ou un descripteur ouvert en écriture sur la cible, que l'on reprend) le
// permet ; modele donne les droits (nullptr : ceux d'un nouveau fichier). Faux, errno posé.
bool ouvrirEcriture(Ecriture& ecriture, const struct stat* modele, int enPlace);
// Met le contenu écrit en place et sur disque. Faux, errno posé.
bool fermerEcriture(Ecriture& ecriture);
// Remplace tout le contenu du fichier de lieu par texte, par l'écriture sûre, sous le verrou
// (ses temporaires laissés effacés d'abord). Faux, errno posé.
bool remplacerContenu(const Lieu& lieu, const char* texte, std::size_t longueur);
// Garde le contenu actuel de cible dans « <nom>.bak » du lieu donnees, par la même écriture
// sûre, avec les mêmes droits. Faux, errno posé.
bool conserverCopie(const Lieu& cible, const Lieu& donnees);
// Efface, dans le dossier de lieu, les temporaires de son nom que des exécutions tuées ont
// laissés. À appeler sous le verrou.
void effacerTemporaires(const Lieu& lieu);

// Une sauvegarde en cours. Le verrou, déclaré en premier, est rendu en dernier ; il reste
// libre quand l'appelant tient déjà celui du dossier.
struct Sauvegarde {
    Verrou verrou;
    const char* chemin = nullptr; // le chemin dans donnee/
    Lieu donnees;                 // donnee/ et le nom du fichier : là où va le .bak
    Lieu cible;                   // le fichier remplacé, liens suivis
    Lecture relue;                // la cible telle qu'elle est sous le verrou, si elle existe
    bool aConserver = false;      // son contenu doit être gardé en .bak avant d'être remplacé
    Ecriture ecriture;
};

// Crée donnee/ s'il n'existe pas, prend le verrou du dossier de la cible de chemin, sauf si
// tenu le couvre déjà, et ouvre celle-ci telle qu'elle est dans sauvegarde.relue (nullptr si
// elle n'existe pas). Faux, errno posé.
bool commencerSauvegarde(Sauvegarde& sauvegarde, const char* chemin, const Verrou* tenu);

// Ouvre sauvegarde.ecriture.fichier, après avoir gardé l'ancien contenu en .bak si
// sauvegarde.aConserver le demande. Faux, errno posé ; le compte rendu dit si le .bak a été
// écrit.
bool commencerEcriture(Sauvegarde& sauvegarde, CompteRendu& compteRendu);

// Met le nouveau contenu en place et sur disque. Faux, errno posé.
bool terminerEcriture(Sauvegarde& sauvegarde);

// Fin d'une lecture : rend vrai si le fichier garde du contenu que la table n'a pas pris ;
// avec signaler, avertit s'il n'a pas été lu jusqu'au bout faute de pouvoir lire.
bool conclureLecture(std::FILE* fichier, const char* chemin, int nbLus, bool illisible, bool plein,
                     bool signaler);

// Lit le fichier enregistrement après enregistrement : lire(flux, ligne) lit le suivant et
// rend LECTURE_OK, FIN_ENTREE s'il ne reste que des blancs, LECTURE_ECHEC sinon ; chaque
// ligne lue est posée dans vue, jusqu'à capacite. Rend le nombre de lignes posées ;
// aConserver dit si le fichier garde du contenu que la table n'a pas pris. Le fichier reste
// ouvert : il est à qui l'a ouvert.
template <typename Ligne, typename Vue, typename Lire>
int lireEnregistrements(std::FILE* fichier, const char* chemin, const Vue& vue, int capacite,
                        bool signaler, bool& aConserver, Lire lire)
{
    capacite = std::clamp(capacite, 0, vue.hauteur());
    Flux flux = ouvrirFlux(fichier, false);
    Ligne ligne{};
    int nbLus = 0;
    int issue = lire(flux, ligne);
    while (issue == LECTURE_OK && nbLus < capacite) {
        vue.poser(nbLus, ligne);
        ++nbLus;
        issue = lire(flux, ligne);
    }
    bool plein = issue == LECTURE_OK;
    if (plein && signaler) {
        afficherErreur("Tableau plein");
    }
    aConserver = conclureLecture(fichier, chemin, nbLus, issue == LECTURE_ECHEC, plein, signaler);
    return nbLus;
}
