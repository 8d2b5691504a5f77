// L'ajout au journal des commandes, son compteur et les reprises qu'il garde (usage interne au
// stockage).
#pragma once

#include "store/chaine.hpp"
#include "store/commandes.hpp"
#include "store/fichier.hpp"

#include <array>

constexpr int CAPACITE_REPRISES = 100;

// Les commandes mises au journal dont le registre n'a peut-être pas encore reçu le changement
// de cagnotte, dans l'ordre du journal : pour chacune, le client, et sa cagnotte avant et
// après la commande, ou seulement le changement quand le registre n'a pas pu être lu.
struct Reprises {
    std::array<int, CAPACITE_REPRISES> numero{};
    std::array<int, CAPACITE_REPRISES> client{};
    std::array<float, CAPACITE_REPRISES> changement{};
    std::array<bool, CAPACITE_REPRISES> connue{}; // avant et apres sont connus
    std::array<float, CAPACITE_REPRISES> avant{};
    std::array<float, CAPACITE_REPRISES> apres{};
    int nb = 0;
};

struct Compteur {
    int dernier = 0; // le dernier numéro réservé
    Reprises reprises;
};

// Le lieu du compteur, commandes.numero à côté du journal ; faux, errno posé.
bool trouverCompteur(const Lieu& journal, Lieu& compteur);
// Vrai si l'erreur dit que ce compte n'a pas le droit de lire ou d'écrire le compteur : le
// journal seul donne alors le numéro, et rien n'est repris.
bool sansCompteur(int erreur);
// Lit le compteur sous le verrou ; un compteur absent, illisible faute de droits ou qui ne dit
// pas un numéro est vide. Faux, errno posé, s'il ne se lit pas.
bool lireCompteur(const Lieu& lieu, Compteur& compteur);
// L'écrit par l'écriture sûre des fichiers de données. Faux, errno posé.
bool ecrireCompteur(const Lieu& lieu, const Compteur& compteur);
// Ramène le compteur à compteur, qui en est le début (la dernière reprise retirée), en le
// raccourcissant sur place : un renommage coûte cher sur un partage réseau, et ce
// raccourcissement perdu (une coupure) ne laisse qu'une reprise déjà faite. Un compteur qui
// ne commence pas ainsi est réécrit par renommage. Faux, errno posé.
bool raccourcirCompteur(const Lieu& lieu, const Compteur& compteur);
// Ajoute une reprise ; faux si le compteur en tient déjà autant qu'il peut.
bool noterReprise(Reprises& reprises, int numero, int client, float changement, bool connue,
                  float avant, float apres);
void retirerReprise(Reprises& reprises, int numero);
// Retire les reprises des numéros depuis numero : celles d'ajouts qui n'ont pas eu lieu.
void retirerReprisesDes(Reprises& reprises, int numero);

// Ce que l'ajout d'une commande note dans le compteur avec sa réservation : le changement de
// cagnotte qu'elle porte, pour que le registre le reçoive une fois, même s'il n'est pas écrit
// maintenant. Sans client (0), rien n'est noté.
struct RepriseCommande {
    int client = 0;
    float changement = 0.0F;
    bool connue = false;
    float avant = 0.0F;
    float apres = 0.0F;
};

// Le journal et son compteur tels qu'une caisse les trouve sous le verrou (celui de tenu s'il
// couvre leur dossier, sinon le sien, tenu jusqu'à la destruction) : trouvés et lus une fois,
// puis tenus à jour par chaque écriture de la caisse, que personne d'autre ne croise.
struct JournalOuvert {
    Lieu cible;
    Verrou propre;
    Lieu lieuCompteur;
    Compteur compteur;
    bool ouvert = false;
};
// Trouve le journal et lit son compteur, sauf si c'est fait. Faux, errno posé.
bool ouvrirJournal(JournalOuvert& journal, const Verrou* tenu);

// Ajoute commande à la fin du journal : une dernière ligne coupée par un ajout interrompu est
// d'abord retirée, le numéro suit celui de la dernière ligne numérotée, la date est celle de
// maintenant, et toute la ligne part en une écriture, mise sur disque. La reprise est notée
// avec la réservation du numéro ; notee dit si elle l'a été. Rend le numéro donné (aussi dans
// commande.numero), ou ECHEC_FICHIER, errno posé, le journal laissé tel qu'il était.
int ajouterCommande(Commande& commande, JournalOuvert& journal, const Verrou* tenu,
                    const RepriseCommande& reprise, bool& notee);
// Le numéro de la dernière commande du journal, 0 s'il n'y en a pas (ou pas de journal) ;
// -1, errno posé, s'il ne se lit pas.
int derniereCommande(const Lieu& journal);

// Le journal du magasin ouvert en lecture (à jour, liens suivis), sa longueur dans taille ;
// -1, errno posé (ENOENT : pas encore de journal).
int ouvrirJournalEnLecture(long long& taille);

// Le journal tenu hors d'une caisse (clôture, archive, reprise) : ouvert en ajout sous son
// verrou, réparé, accordé à sa tête. Le destructeur le ferme et rend le verrou.
struct Tenue {
    Lieu cible;
    Verrou verrou;
    int fd = -1;
    long long taille = 0;
    bool cree = false; // le journal n'existait pas : retiré s'il reste vide
    Accord accord;
    Tenue() = default;
    Tenue(const Tenue&) = delete;
    Tenue& operator=(const Tenue&) = delete;
    ~Tenue();
};
// Ouvre le journal (créé vide s'il manque) sous son verrou (celui de tenu s'il le couvre) ;
// avec teteIgnoree, l'état est relu depuis le début même si la tête dit autre chose. Faux,
// errno posé (EBADMSG : voir tenue.accord, rien n'est dit).
bool ouvrirTenue(Tenue& tenue, bool teteIgnoree, const Verrou* tenu = nullptr);
// Ajoute texte (des enregistrements entiers composés depuis tenue.accord.etat, qu'ils ont fait
// avancer) en une écriture mise sur disque, puis la tête. Faux, errno posé, le journal
// laissé tel qu'il était.
bool ecrireTenue(Tenue& tenue, const char* texte, std::size_t longueur);
