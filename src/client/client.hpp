// Interface client : session, panier, récapitulatif et passage en caisse.
#pragma once

#include "store/store.hpp"

#include <span>

constexpr float BUDGET_AUCUN = -1.0F;
constexpr int CAPACITE_PANIER = CAPACITE_TABLE;

constexpr int SESSION_ACCEPTEE = 0;
constexpr int SESSION_REFUSEE = -1;

struct SessionClient {
    int numClient = 0;
    float budget = BUDGET_AUCUN;
    float volumeDisponible = 0.0F;
    float chargeMax = 0.0F;
};

struct Panier {
    ColonneEntiers refs{};
    ColonneEntiers quantites{};
    int nb = 0;
};

// La règle de la cagnotte : Ajout crédite 10 % de chaque ligne ajoutée au panier, et le garde
// quoi qu'il advienne de la ligne ; Paiement crédite 10 % de ce qui est payé, au passage en
// caisse, et seulement des quantités d'au moins 1.
enum class RegleCagnotte { Ajout, Paiement };

// Ce que l'appelant d'une séance client y règle ; le programme ordinaire n'y règle rien.
struct ReglesSeance {
    // Une borne : les fichiers sont lus une fois le numéro tapé, et une séance qui ne peut
    // pas les lire n'ouvre pas (FinSeance::HorsService) ; l'inactivité compte dès que le numéro
    // est accepté ; le client apprend le numéro de sa commande, ou ce qui n'a pas pu être
    // enregistré.
    bool borne = false;
    RegleCagnotte cagnotte = RegleCagnotte::Ajout;
};

// Comment une séance a fini : enregistrée, une sauvegarde ratée, ou (à une borne) sans
// pouvoir lire ses fichiers, errno disant pourquoi.
enum class FinSeance : unsigned char { Reussie, Echec, HorsService };

// La séance client entière ; global_client() est la séance sans réglage, et rend le statut
// de fin de l'exécution.
int global_client();
FinSeance seance_client(const ReglesSeance& regles);
// Rend LECTURE_OK, ou FIN_ENTREE.
int menu_client(int& choix);
void affiche_client();

// Rendent SESSION_ACCEPTEE, SESSION_REFUSEE ou FIN_ENTREE. La configuration de la séance
// est l'identification du client, puis la lecture des limites de son passage.
int identifier_client(std::span<const int> numClients, std::span<const int> etats, int nbClients,
                      int& numClient);
// Les deux temps de l'identification : la question du numéro (LECTURE_OK ou FIN_ENTREE), puis
// sa recherche dans le registre.
int lire_numero_client(int& numClient);
int verifier_client(std::span<const int> numClients, std::span<const int> etats, int nbClients,
                    int numClient);
int lire_limites_session(float& budget, float& volumeDisponible, float& chargeMax);
int configurer_session_client(std::span<const int> numClients, std::span<const int> etats,
                              int nbClients, float& budget, float& volumeDisponible,
                              float& chargeMax, int& numClient);

// Les opérations sur le panier rendent LECTURE_OK, ou FIN_ENTREE quand l'entrée s'est
// terminée pendant l'opération ; elles n'ont alors rien changé.
int ajouter_article_au_panier(int numClient, float volumeDisponible, float chargeMax, float budget,
                              std::span<const int> refArticles, std::span<const float> poids,
                              std::span<const float> volumes, std::span<const float> prix,
                              int nbArticles, std::span<const int> numClients,
                              std::span<float> cagnottes, int nbClients, std::span<int> refs,
                              std::span<int> quantites, int& nbLignes);
// À une borne, la cagnotte ne se montre pas dans les récapitulatifs (voir le code en caisse).
void cacherCagnotte(bool cacher);

void affiche_recap_panier(std::span<const int> refs, std::span<const int> quantites, int nbLignes,
                          std::span<const int> refArticles, std::span<const float> poids,
                          std::span<const float> volumes, std::span<const float> prix,
                          std::span<const int> numClients, std::span<const float> cagnottes,
                          int nbClients, float volumeDisponible, float chargeMax, int numClient);
// Les mêmes selon la règle de la cagnotte : sous Paiement, l'ajout ne crédite rien, et une
// quantité inférieure à 1 est refusée comme une quantité qui n'est pas un nombre.
int ajouter_ligne_panier(RegleCagnotte regle, int numClient, float volumeDisponible,
                         float chargeMax, float budget, std::span<const int> refArticles,
                         std::span<const float> poids, std::span<const float> volumes,
                         std::span<const float> prix, int nbArticles,
                         std::span<const int> numClients, std::span<float> cagnottes, int nbClients,
                         std::span<int> refs, std::span<int> quantites, int& nbLignes);
int supprimer_article_du_panier(std::span<int> refs, std::span<int> quantites, int& nbLignes);
int modifier_quantite_article_panier(std::span<int> refs, std::span<int> quantites, int& nbLignes);
// Ce qu'une modification de quantité vérifie à une borne, comme un ajout : la ligne à sa
// nouvelle quantité, dans les trois limites de la séance ; sans catalogue (hors borne),
// rien, comme le veut le dialogue d'origine.
struct ControleQuantite {
    const TableArticles* articles = nullptr;
    float volumeDisponible = 0.0F;
    float chargeMax = 0.0F;
    float budget = 0.0F;
};
int modifier_quantite_ligne(RegleCagnotte regle, std::span<int> refs, std::span<int> quantites,
                            int nbLignes, const ControleQuantite& controle = {});

void reinitialiser_panier(std::span<int> refs, std::span<int> quantites, int& nbLignes);

// Les totaux du panier, tels que le récapitulatif les montre : chacun avance, ligne après
// ligne, d'une multiplication-addition fusionnée.
struct TotauxPanier {
    float poids = 0.0F;
    float volume = 0.0F;
    float prix = 0.0F;
};
TotauxPanier totaux_panier(std::span<const int> refs, std::span<const int> quantites, int nbLignes,
                           std::span<const int> refArticles, std::span<const float> poids,
                           std::span<const float> volumes, std::span<const float> prix);
