// Le comptoir : la vie d'une commande au journal (reçue, prête, remise, annulée), lue ou
// avancée d'une étape sous le verrou, la cagnotte du client portée au registre dans le même
// passage. Rien n'est affiché : chaque opération rend ce qu'elle a trouvé ou fait.
#pragma once

#include "store/tenue.hpp"

#include <array>

enum class Pas : unsigned char { Prete, Remise, Annulation };

// Ce qu'une étape a pu faire à la cagnotte de son client.
enum class CagnotteAuComptoir : unsigned char {
    Portee,            // au journal, puis au registre
    ClientAbsent,      // le client n'est plus au registre : rien n'est fait
    TropElevee,        // la cagnotte sortirait des flottants : rien n'est fait
    JournalRate,       // l'enregistrement n'est pas entré au journal : rien n'est fait
    RegistreIllisible, // le registre ne se lit pas : rien n'est fait
    RegistreRate,      // au journal, mais le registre n'a pas pu s'écrire
};
enum class Vie : unsigned char { Inconnue, Recue, Prete, Remise, Annulee };

// Une étape d'une commande, telle que le journal la garde.
struct EtapeLue {
    Sorte sorte = Sorte::Prete;
    std::array<char, TAILLE_DATE> date{};
    std::array<char, 16> mot{}; // le moyen de paiement ou le motif d'annulation
    Montant montant;            // encaissé
    Montant credit;             // gagné (remise) ou repris (annulation)
    Montant deduit;             // rendu (annulation)
};

// Une commande et sa vie : ce qu'en montre le comptoir.
constexpr int CAPACITE_ETAPES = 4;
struct Histoire {
    bool trouvee = false;
    Commande commande;
    bool paiement = false; // prise sous la règle du paiement
    Vie vie = Vie::Inconnue;
    std::array<EtapeLue, CAPACITE_ETAPES> etapes{};
    int nb = 0;
};

// Lit la commande numero et ses étapes au journal, sans verrou. Faux, errno posé, si le
// journal ne se lit pas.
bool lireHistoire(long long numero, Histoire& histoire);

// Les commandes ouvertes (ni remises ni annulées), lues au journal sans verrou, chaque position
// posée. Faux, errno posé, si le journal ne se lit pas ou ne se vérifie pas (EBADMSG).
bool lireOuvertes(Ouvertes& ouvertes);

// Ce qu'une étape demande.
struct EtapeDemandee {
    Pas pas = Pas::Prete;
    long long numero = 0;
    const char* mot = ""; // carte, especes, cheque ; absent, refus, erreur, rupture
};

// Ce qu'elle a fait.
struct EtapeFaite {
    Histoire histoire; // la commande telle qu'elle était, relue sous le verrou
    EtapeLue etape;    // l'étape écrite
    Ecrits ecrits;
    CagnotteAuComptoir cagnotte = CagnotteAuComptoir::Portee;
    CompteRendu registre;
};

// Sous le verrou du registre, relit le journal et avance la commande d'une étape, si sa vie
// le permet (sinon Impossible, faite.histoire.vie dit où elle en est) : l'étape au journal,
// puis, pour une remise sous la règle du paiement ou une annulation, la cagnotte du client
// au registre. Un registre qui ne se lit pas ne laisse rien écrire (Echec, faite.cagnotte le
// dit).
Issue franchir(const EtapeDemandee& demande, EtapeFaite& faite, Accord& accord);

// La commande dont la ligne commence à position dans le journal. Faux si elle ne s'y lit pas.
bool lireCommandeA(long long position, Commande& commande);

// Les totaux d'un jour au comptoir : ses commandes, l'encaissé par moyen, l'annulé, et ce qui
// reste à encaisser des commandes ouvertes (de tout jour).
struct Journee {
    long long nb = 0;
    Montant total;
    std::array<Montant, 3> encaisse{}; // carte, espèces, chèque
    long long annulees = 0;
    Montant annule;
    Montant reste;
};
// Faux, errno posé (EBADMSG : le journal ne se vérifie pas), s'il ne se lit pas.
bool lireJournee(const Periode& jour, Journee& journee);

// Où en sont les commandes d'un jour (et celles d'après), lues au journal sans verrou : la
// vie de chacune à partir de la première du jour.
constexpr int CAPACITE_VIES = 1 << 17;
struct Vies {
    long long premier = 0; // la première commande du jour, 0 s'il n'y en a pas
    std::array<Vie, CAPACITE_VIES> vie{};
};
// Faux, errno posé, si le journal ne se lit pas.
bool lireVies(const char* jour, Vies& vies);
Vie vieDe(const Vies& vies, long long numero);
// La vie qu'une ligne du journal donne à la commande qu'elle nomme (Inconnue : aucune) ; son
// numéro et l'étape dans numero et etape.
Vie vieDonnee(const char* ligne, std::size_t longueur, long long& numero, EtapeLue& etape);
