// La chaîne du journal des commandes : l'empreinte de chaque enregistrement, l'état que la
// suite des enregistrements fait (numéros, jours ouverts et clos, sommes des clôtures), sa
// tête gardée hors de donnee/. Le même état sert à l'ajout, à la vérification et aux
// clôtures : ce que l'un écrit, l'autre le relit par les mêmes règles.
#pragma once

#include "store/commandes.hpp"
#include "store/fichier.hpp"
#include "store/montant.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

constexpr int FORMAT_CHAINE = 2; // la version des champs hachés, dite par « chaine »
constexpr std::size_t LONGUEUR_EMPREINTE = 64;
using Hex = std::array<char, LONGUEUR_EMPREINTE + 1>;
constexpr const char* CHEMIN_TETE = "commandes.tete"; // dans le dossier du magasin
using Periode = std::array<char, 11>;                 // AAAA-MM-JJ, AAAA-MM ou AAAA ; vide : aucune

// L'empreinte de zéros qui précède le premier enregistrement.
Hex empreinteNulle();
// Le SHA-256, en hexadécimal minuscule, de precedente, une espace, et corps (la ligne jusqu'à
// sa dernière espace exclue).
Hex chainer(const Hex& precedente, const char* corps, std::size_t longueur);

// Les champs d'une ligne, séparés par une espace : les CHAMPS_MAX premiers, le dernier
// gardant le reste de la ligne.
constexpr int CHAMPS_MAX = 16;
struct Champs {
    std::array<const char*, CHAMPS_MAX> debut{};
    std::array<std::size_t, CHAMPS_MAX> longueur{};
    int nb = 0;
};
Champs decouper(const char* ligne, std::size_t longueur);
bool egal(const Champs& champs, int i, const char* mot);
bool champNaturel(const Champs& champs, int i, long long& valeur);
bool champMontant(const Champs& champs, int i, Montant& valeur);

// Vrai si le dernier champ de la ligne est une empreinte ; corps reçoit la longueur de la
// ligne avant sa dernière espace.
bool empreinteDe(const char* ligne, std::size_t longueur, Hex& empreinte, std::size_t& corps);

// Ce qu'une ligne du journal est, d'après son premier mot.
enum class Sorte : unsigned char {
    Entete,
    Commande,
    Chaine,
    Cloture,
    Perte,
    Archive,
    Prete,      // prete N DATE : la commande N est prête au comptoir
    Remise,     // remise N DATE MOYEN MONTANT CREDIT : payée et remise
    Annulation, // annulation N DATE MOTIF CREDIT DEDUIT : annulée, la cagnotte rendue
    Code,       // code N DATE : le bureau a donné un code au client N
    CodeFaux,   // codefaux N DATE ECHECS : une borne a refusé un code du client N
    Blocage,    // blocage N DATE : trop d'échecs, la cagnotte ne se dépense plus à une borne
    Inconnue,
};

// Les commandes ni remises ni annulées, en colonnes, dans l'ordre où elles ont été lues (une
// commande close y laisse sa place à la dernière) : leur statut et ce qu'une étape au
// comptoir vérifie ou reprend d'elles. Complète quand elle a été lue depuis le début du
// journal : une étape sur une commande qui n'y est pas est alors une faute.
constexpr int CAPACITE_OUVERTES = 16384;
enum class Statut : unsigned char { Recue, Prete };
struct Ouvertes {
    std::array<long long, CAPACITE_OUVERTES> numero{};
    std::array<Statut, CAPACITE_OUVERTES> statut{};
    std::array<bool, CAPACITE_OUVERTES> paiement{}; // prise sous la règle du paiement
    std::array<Montant, CAPACITE_OUVERTES> total{};
    std::array<Montant, CAPACITE_OUVERTES> deduit{};
    std::array<Montant, CAPACITE_OUVERTES> credit{};
    std::array<int, CAPACITE_OUVERTES> client{};
    std::array<long long, CAPACITE_OUVERTES> position{}; // sa ligne dans le journal, sinon -1
    int nb = 0;
    bool complete = true;
};
// L'indice de la commande numero parmi les ouvertes, ou -1.
int trouverOuverte(const Ouvertes& ouvertes, long long numero);
Sorte sorteDe(const char* ligne, std::size_t longueur);

enum class Niveau : unsigned char { Jour, Mois, Annee };

// Une clôture, telle que son enregistrement la dit.
struct Cloture {
    Niveau niveau = Niveau::Jour;
    Periode periode{};
    long long nb = 0;
    Montant total;
    Montant deduit;
    Montant encaisse;
    Montant annule;
    Montant perpetuel;
};
// Lit une ligne de clôture ; faux si elle n'en est pas une.
bool lireCloture(const char* ligne, std::size_t longueur, Cloture& cloture, Hex& empreinte);

// Ce qu'une période a reçu : ses commandes et leurs sommes.
struct Sommes {
    long long nb = 0;
    Montant total;
    Montant deduit;
    Montant encaisse;
    Montant annule;
};

// L'état du journal après un enregistrement.
struct Etat {
    bool chainee = false; // un enregistrement chaîné a été lu
    Hex empreinte{};      // la dernière empreinte (zéros au début)
    long long numero = 0; // le dernier numéro donné
    Montant perpetuel;
    Periode jour{};     // le jour ouvert (un enregistrement daté depuis la dernière clôture)
    Periode clos{};     // le dernier jour clos
    Periode mois{};     // le mois dont les jours clos s'additionnent
    Periode moisClos{}; // le dernier mois clos
    Periode annee{};    // l'année dont les mois clos s'additionnent
    Periode anneeClose{};
    Sommes duJour;
    Sommes duMois;
    Sommes deLAnnee;
    long long anciennes = 0; // avant la chaîne : le dernier numéro et la somme des totaux
    Montant sommeAnciennes;
    bool anciennesPermises = true; // faux dans un journal né au format 2 : chaîné dès le début
};
Etat etatInitial();
// Ce que la première ligne d'un journal dit de lui à etat : né au format 2, il n'a pas de
// lignes d'avant la chaîne.
void lirePremiereLigne(const char* ligne, std::size_t longueur, Etat& etat);

// Ce qui ne va pas dans un enregistrement, pour le dire avec son numéro de ligne.
enum class Faute : unsigned char {
    Aucune,
    Format,      // la ligne n'est pas un enregistrement au format
    Empreinte,   // son empreinte n'est pas celle de la chaîne
    Numero,      // pas le numéro qui suit
    JourClos,    // daté d'un jour déjà clos, ou d'avant
    JourOuvert,  // daté d'un autre jour que le jour ouvert, non clos
    Cloture,     // des figures qui ne sont pas celles des enregistrements clos
    Periode,     // une clôture hors de son ordre (mois ou année non clos, période déjà close)
    Debut,       // un début de chaîne au milieu d'elle, ou qui ne dit pas ce qui le précède
    Depassement, // des sommes qui ne tiennent plus dans les compteurs du journal
    Etape,       // une étape au comptoir hors de la vie de sa commande
    Relire,      // une annulation dont la commande n'est pas connue : relire depuis le début
};
const char* direFaute(Faute faute);

// Fait avancer etat d'un enregistrement (la ligne sans son saut de ligne) : vérifie son
// empreinte, son numéro, sa date, ses figures, et, avec ouvertes, la vie de la commande
// qu'une étape nomme. Une ligne d'avant la chaîne est prise telle qu'elle est. Rend la
// faute, etat et ouvertes laissés tels qu'ils étaient.
Faute suivre(Etat& etat, const char* ligne, std::size_t longueur, Ouvertes* ouvertes = nullptr);

// Le jour d'une date AAAA-MM-JJTHH:MM:SS+hhmm, et le mois ou l'année d'une période.
Periode jourDe(const char* date);
Periode moisDe(const Periode& p);
Periode anneeDe(const Periode& p);
// Vrai si jour est le dernier de son mois (de son année).
bool dernierDuMois(const Periode& jour);
bool dernierDeLAnnee(const Periode& jour);
bool vide(const Periode& p);
int comparer(const Periode& a, const Periode& b);

// Compose dans texte (de taille place, déjà long de fait) les enregistrements qu'un ajout
// daté de jour fait d'abord : le début de la chaîne d'un journal qui n'en a pas, puis la
// clôture du jour ouvert d'avant jour, et celles de son mois et de son année quand jour est
// après eux. etat avance d'autant. Faux si le texte n'y tient pas (EFBIG), ou si jour est
// clos ou avant le jour ouvert (EDOM : une horloge revenue en arrière, un jour fermé).
bool preparerAjout(Etat& etat, const Periode& jour, const char* date, long long dernierAncien,
                   char* texte, std::size_t place, std::size_t& fait);
// Ajoute à texte l'enregistrement corps suivi de son empreinte et d'un saut de ligne, et fait
// avancer etat. Faux (EFBIG) s'il n'y tient pas, (EBADMSG) s'il ne suit pas.
bool ajouterEnregistrement(Etat& etat, const char* corps, std::size_t longueur, char* texte,
                           std::size_t place, std::size_t& fait, Ouvertes* ouvertes = nullptr);
// La clôture de niveau donné de la période, d'après etat, dans corps ; rend sa longueur.
std::size_t composerCloture(const Etat& etat, Niveau niveau, const Periode& periode,
                            const char* date, char* corps, std::size_t place);

// L'état à une position du journal, tel que la tête ou l'en-tête d'une archive le garde : une
// ligne de champs séparés par des espaces (sans saut de ligne). composerEtat rend sa
// longueur (0 : n'y tient pas) ; lireEtat est faux si le texte n'en est pas un.
std::size_t composerEtat(const Etat& etat, long long taille, char* texte, std::size_t place);
bool lireEtat(const char* texte, std::size_t longueur, Etat& etat, long long& taille);

// La tête, commandes.tete à côté de donnee/ : l'état à la fin du journal, et sa longueur.
struct Tete {
    bool presente = false;
    Etat etat;
    long long taille = 0;
};
// Lit la tête ; absente, elle n'est pas présente. Faux, errno posé (EBADMSG : elle ne dit pas
// une tête).
bool lireTete(Tete& tete);
// L'écrit par l'écriture sûre. Faux, errno posé.
bool ecrireTete(const Etat& etat, long long taille);

// L'état à la fin du journal ouvert fd, de longueur taille, et la tête qui en répond : relu
// depuis la tête quand elle en dit la fin (sa dernière empreinte au bout de sa longueur), ou
// depuis le début sans tête. Faux, errno posé : EBADMSG quand le journal ne finit pas comme
// la tête le dit (manquant, raccourci, remplacé), ou ne se suit pas après elle ; faute et
// ligne disent alors quoi, pour un journal qui ne se suit pas.
struct Accord {
    Etat etat;
    Tete tete;
    bool desaccord = false;     // le journal ne finit pas comme la tête le dit
    bool teteIllisible = false; // la tête ne se lit pas comme une tête
    Faute faute = Faute::Aucune;
    long long ligne = 0;
};
bool accorder(int fd, long long& taille, Accord& accord, bool teteIgnoree = false);
// Dit sur la sortie d'erreur le désaccord entre le journal et sa tête, et comment le réparer.
void direDesaccord(const Accord& accord);

// Le tampon des lectures de lignes : une commande de 100 lignes y tient largement.
constexpr std::size_t TAILLE_TAMPON_LIGNES = std::size_t{256} * 1024;
char* tamponLignes();

// Lit les lignes entières de fd entre les positions debut et fin, par blocs ; visite(ligne,
// longueur, position) pour chacune (sans son saut de ligne), qui rend faux pour arrêter. Une
// fin sans saut de ligne n'est pas visitée. Faux, errno posé, sur une erreur de lecture ou
// (EFBIG) une ligne plus longue que le tampon.
template <typename Visite>
bool parcourirLignes(int fd, long long debut, long long fin, Visite visite)
{
    char* tampon = tamponLignes();
    long long position = debut;
    while (position < fin) {
        auto n = static_cast<std::size_t>(
            std::min<long long>(fin - position, static_cast<long long>(TAILLE_TAMPON_LIGNES)));
        if (!lireEnEntier(fd, tampon, n, static_cast<off_t>(position))) {
            return false;
        }
        std::size_t i = 0;
        for (;;) {
            const void* saut = std::memchr(tampon + i, '\n', n - i);
            if (saut == nullptr) {
                break;
            }
            auto fin_ligne = static_cast<std::size_t>(static_cast<const char*>(saut) - tampon);
            if (!visite(tampon + i, fin_ligne - i, position + static_cast<long long>(i))) {
                return true;
            }
            i = fin_ligne + 1;
        }
        if (i == 0 && n == TAILLE_TAMPON_LIGNES) {
            errno = EFBIG;
            return false;
        }
        if (i == 0) {
            return true; // une dernière ligne sans saut de ligne
        }
        position += static_cast<long long>(i);
    }
    return true;
}
