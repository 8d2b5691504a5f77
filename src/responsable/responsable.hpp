// Interface responsable : menu, consultations, modifications du catalogue et inscription
// des clients.
#pragma once

#include "store/changements.hpp"

#include <span>

constexpr int CLIENT_EXISTANT = -1;

// Rend le statut de fin de l'exécution.
int global_resp();
// Rend LECTURE_OK, ou FIN_ENTREE.
int menu_resp(int& choix);
void affiche_resp();

// Les opérations qui lisent la console rendent FIN_ENTREE quand l'entrée s'est terminée
// en cours de route ; elles n'ont alors rien changé.
// enAttente : les références (ou numéros) dont le changement n'est pas encore enregistré,
// que leur ligne dit « (en attente) ».
void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb,
                    std::span<const int> enAttente = {});
int affichUnArticle(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb,
                    std::span<const int> enAttente = {});
int affichUnClient(std::span<const int> numClient, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb, std::span<const int> enAttente = {});
void affichClients(std::span<const int> numClient, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb, std::span<const int> enAttente = {});

// Les trois modifications du catalogue notent dans journal celles qui ont réussi.
// Rend 0 si l'article a été ajouté, TABLE_PLEINE, ou FIN_ENTREE.
int ajouterArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                   std::span<float> prix, int& nb, int capacite, Changements& journal);
int affichAjoutArticle(int& ref, float& poids, float& volume, float& prix);
int supprimerArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                     std::span<float> prix, int& nb, Changements& journal);
int affichSupprimerArticle(int& ref);
int modifierArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                    std::span<float> prix, int nb, Changements& journal);
int affichModifierArticle(int& ref, float& poids, float& volume, float& prix);
// index reçoit la première ligne de colonne égale à valeur, ou -1 après un message d'erreur.
void rechercheRefArticle(std::span<const int> colonne, int valeur, int& index, int nb);

int ajouterClient(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat, int& nb,
                  int capacite);
// Rend LECTURE_OK pour un numéro nouveau, CLIENT_EXISTANT, ou FIN_ENTREE.
int affichAjoutClient(std::span<const int> numClient, int nb, int& numero);
