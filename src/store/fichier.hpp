// Outils des fichiers de données (usage interne au stockage) : lecture, verrou, écriture sûre.
#pragma once

#include "console/messages.hpp"
#include "console/nombres.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

constexpr int TAILLE_CHEMIN = 4096;
using Chemin = std::array<char, TAILLE_CHEMIN>;

// Ouvre chemin en lecture s'il désigne un fichier ordinaire, sans jamais bloquer (une file
// FIFO n'attend pas d'écrivain) ; nullptr sinon, errno posé (EISDIR pour un dossier, EINVAL
// pour un autre fichier spécial).
std::FILE* ouvrirEnLecture(const char* chemin);
// Ouvre en lecture le fichier de données chemin, liens résolus comme pour une sauvegarde
// (un lien refusé : EACCES).
std::FILE* ouvrirDonnees(const char* chemin);

// L'empreinte du fichier ouvert fd, ou de chemin, liens suivis (connue fausse s'il manque).
Empreinte empreinteOuverte(int fd);
Empreinte empreinteActuelle(const char* chemin);
bool memeEmpreinte(const Empreinte& a, const Empreinte& b);

// Un fichier ouvert en lecture, fermé par son destructeur sur tous les chemins.
struct Lecture {
    std::FILE* fichier = nullptr;
    Lecture() = default;
    explicit Lecture(std::FILE* f) : fichier(f) {}
    Lecture(const Lecture&) = delete;
    Lecture& operator=(const Lecture&) = delete;
    ~Lecture();
};

// Le verrou des sauvegardes d'un dossier, rendu par son destructeur sur tous les chemins.
struct Verrou {
    int fd = -1;
    Verrou() = default;
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;
    ~Verrou();
};

// L'écriture qui remplace un fichier : un temporaire créé à côté de lui et renommé à sa
// place une fois écrit et mis sur disque, ou, quand le renommage ne peut pas le remplacer,
// le fichier lui-même réécrit en place d'un seul coup. Le destructeur abandonne une
// écriture inachevée : le temporaire est effacé, le fichier réécrit en place reste intact.
struct Ecriture {
    std::FILE* fichier = nullptr; // le temporaire, ou le contenu assemblé en mémoire
    Chemin cible{};
    Chemin temporaire{};     // vide : écriture en place, ou temporaire déjà renommé
    int enPlace = -1;        // la cible ouverte, quand elle est réécrite en place
    long ancienneTaille = 0; // sa longueur avant l'écriture en place
    Ecriture() = default;
    Ecriture(const Ecriture&) = delete;
    Ecriture& operator=(const Ecriture&) = delete;
    ~Ecriture();
};

// Une sauvegarde en cours. Le verrou, déclaré en premier, est rendu en dernier.
struct Sauvegarde {
    Verrou verrou;
    const char* chemin = nullptr; // le chemin dans donnee/
    Chemin cible{};               // le fichier remplacé, liens suivis
    Lecture relue;                // la cible telle qu'elle est sous le verrou, si elle existe
    bool aConserver = false;      // son contenu doit être gardé en .bak avant d'être remplacé
    Ecriture ecriture;
};

// Crée donnee/ s'il n'existe pas, prend le verrou du dossier de la cible de chemin et ouvre
// celle-ci telle qu'elle est dans sauvegarde.relue (nullptr si elle n'existe pas). Faux,
// errno posé.
bool commencerSauvegarde(Sauvegarde& sauvegarde, const char* chemin);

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
