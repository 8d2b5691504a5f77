// Exécutions du programme construit, conduites à travers des tubes : on les lance dans un
// dossier, on leur écrit, on attend ce qu'elles affichent, on leur envoie des signaux.
// Toute attente est bornée, pour qu'un programme fautif fasse échouer le test au lieu de le
// bloquer.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "vocabulaire.hpp"

struct Processus {
    pid_t pid = -1;
    int entree = -1;    // l'entrée standard du programme
    int sortie = -1;    // sa sortie standard
    int erreurs = -1;   // sa sortie d'erreur
    std::string recu;   // sortie standard reçue jusqu'ici
    std::size_t vu = 0; // ce que la dernière attente réussie en a déjà lu
    std::string erreursRecues;
};

// Ce qu'une exécution conduite a laissé : son statut de fin et ses deux sorties.
struct Issue {
    int statut;
    std::string sortie;
    std::string erreurs;
};

// Un autre compte, pour les essais de droits (setpriv, lancé en root).
struct Compte {
    unsigned uid = 0;
    unsigned gid = 0;
    std::vector<unsigned> groupes{}; // groupes supplémentaires
};

struct Options {
    bool hupIgnore = false;               // SIGHUP ignoré au lancement, comme sous nohup
    bool fusionner = false;               // la sortie d'erreur dans le tube de la sortie
    bool sortiePleine = false;            // la sortie standard sur /dev/full
    bool sortieVide = false;              // la sortie standard sur /dev/null
    long limiteFichier = -1;              // taille maximale d'un fichier écrit, en octets
    std::vector<std::string> arguments{}; // arguments de la ligne de commande
    std::optional<Compte> compte{};       // lancé sous ce compte plutôt que le nôtre
    bool terminal = false; // entrée et sorties sur un pseudo-terminal (IXON, sans écho ni
                           // ONLCR) ; entree et sortie sont alors son côté maître
    std::vector<std::pair<std::string, std::string>> environnement{}; // variables ajoutées
    bool sortieSurTube = false; // avec terminal : la sortie standard dans un tube à part
    // Des pannes d'appels système que strace injecte (« fsync:error=EIO:when=1 », la
    // syntaxe de son -e inject=) : le programme tourne alors sous strace -f.
    std::vector<std::string> pannes{};
};

// L'environnement qui précharge la cale des tests (tests/cale.cpp) avec ses réglages.
std::vector<std::pair<std::string, std::string>>
avecCale(std::vector<std::pair<std::string, std::string>> reglages);

// Attend que le programme soit arrêté (SIGSTOP) ; faux s'il finit, ou si le délai passe.
bool attendreArret(const Processus& p);

// Vrai si l'on peut lancer le programme sous un autre compte (root, et setpriv présent).
bool autresComptesPossibles();
// Vrai si strace est là et peut suivre un processus ici (Options::pannes).
bool pannesPossibles();

constexpr auto DELAI_PROCESSUS = std::chrono::seconds(10);

Processus lancer(const std::filesystem::path& dossier, const Options& options = {});

// Écrit texte sur l'entrée du programme ; faux si c'est impossible.
bool ecrire(Processus& p, const std::string& texte);
void fermerEntree(Processus& p);

// Attend que la sortie reçue contienne fois fois texte et se termine par lui, après du
// nouveau depuis la dernière attente réussie ; faux si le délai passe ou si la sortie se
// ferme avant.
bool attendre(Processus& p, const std::string& texte, int fois = 1);

// Attend que la sortie d'erreur reçue contienne texte ; faux si le délai passe avant.
bool attendreErreurs(Processus& p, const std::string& texte);

// Vrai si le programme est arrêté (Ctrl-Z, SIGSTOP).
bool estArrete(const Processus& p);

// Vrai si le programme tourne encore.
bool enVie(const Processus& p);

// Attend que le programme ferme ses sorties de lui-même, l'entrée restant ouverte ; faux si
// le délai passe avant.
bool attendreFin(Processus& p, std::chrono::milliseconds delai);

// Ferme l'entrée, lit tout ce qui reste et attend la fin. Rend le code de fin, 128 + n pour
// un signal n, ou -1 si le délai passe (le programme est alors tué).
int finir(Processus& p, std::chrono::milliseconds delai = DELAI_PROCESSUS);

// Tue le programme sans attendre (il ne doit plus rien écrire).
void tuer(Processus& p);

// Tout programme lancé et pas encore attendu est tué, avec son groupe, à la fin de chaque
// test, qu'il réussisse ou échoue ; et le noyau tue ceux d'un test qui meurt lui-même.

std::string lireFichier(const std::filesystem::path& chemin);
void ecrireFichier(const std::filesystem::path& chemin, const std::string& contenu);

// Le fichier que les sauvegardes verrouillent, à côté des fichiers qu'elles remplacent.
constexpr const char* FICHIER_VERROU = ".magasin-verrou";

// Les noms de ce qu'il y a dans dossier, triés, sauf le fichier de verrou, dont il est
// vérifié au passage qu'il est un fichier ordinaire vide.
std::vector<std::string> listerDossier(const std::filesystem::path& dossier);

// Un dossier de travail neuf sous /tmp, avec son donnee/.
std::filesystem::path nouveauDossier();
