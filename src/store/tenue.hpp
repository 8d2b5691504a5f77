// La tenue du journal des commandes hors des caisses : le vérifier, clore un jour, archiver
// une année close, accepter une perte. Rien n'est affiché : chaque opération rend ce qu'elle
// a fait, à dire par l'appelant.
#pragma once

#include "store/chaine.hpp"

#include <array>

// Ce que la vérification d'un journal (ou d'une archive) a trouvé.
struct Verification {
    Faute faute = Faute::Aucune;
    long long ligne = 0; // celle de la première faute
    long long enregistrements = 0;
    bool formatInconnu = false;
    bool coupee = false;  // une dernière ligne sans saut de ligne (un ajout interrompu)
    bool trouvee = false; // l'empreinte cherchée est celle d'un enregistrement
    Accord accord;        // le journal du magasin : son accord avec sa tête
    Etat etat;            // à la fin
};
// Vérifie le fichier chemin, ou, sans chemin, le journal du magasin, comparé aussi à sa tête ;
// cherchee (ou nullptr) est une empreinte que la chaîne doit porter. Faux, errno posé, s'il
// ne se lit pas.
bool verifierJournal(const char* chemin, const Hex* cherchee, Verification& verification);

// Les clôtures qu'un passage a écrites, telles que le journal les a.
struct Ecrits {
    std::array<char, 4096> texte{};
    std::size_t longueur = 0;
};

enum class Issue : unsigned char {
    Faite,
    DejaFaite,  // jour déjà clos, année déjà archivée, journal qui suit sa tête
    Impossible, // jour passé, année non close, journal qui ne se vérifie pas
    Echec,      // errno posé ; EBADMSG : voir accord
};

// Clôt le jour donné : d'abord le jour ouvert d'avant lui, puis lui ; son mois et son année
// quand il les finit.
Issue cloturer(const Periode& jour, Ecrits& ecrits, Accord& accord);

// Copie les enregistrements de l'année close annee dans archives/commandes-AAAA.txt (nom),
// puis ajoute au journal l'enregistrement qui le dit.
struct Archivage {
    Chemin nom{};
    long long enregistrements = 0;
    Ecrits ecrits;
};
Issue archiver(const Periode& annee, Archivage& archivage, Accord& accord);

// Accepte la perte d'un journal qui ne suit plus sa tête : ajoute l'enregistrement qui nomme
// les numéros manquants et la tête perdue, et la numérotation reprend après elle.
struct Perte {
    long long de = 0; // les numéros manquants, de « de » à « a » (aucun si a < de)
    long long a = 0;
    Hex tete{}; // l'empreinte de la tête perdue
    Ecrits ecrits;
};
Issue reprendreJournal(Perte& perte, Accord& accord);

// Ajoute au journal un événement qui n'ouvre aucun jour (corps, sans son empreinte), sous le
// verrou tenu s'il le couvre. Faux, errno posé.
bool noterEvenement(const char* corps, std::size_t longueur, const Verrou* tenu);
