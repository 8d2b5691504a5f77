// Stockage : les tables d'articles et de clients, leurs recherches et leurs fichiers.
#pragma once

#include <array>
#include <span>

constexpr int CAPACITE_TABLE = 100;
constexpr int ETAT_ACTIF = 0;
constexpr int ETAT_SUSPENDU = 1;

constexpr int INTROUVABLE = -1;
constexpr int ECHEC_FICHIER = -1;
constexpr int TABLE_PLEINE = -2;

constexpr const char* CHEMIN_ARTICLES = "donnee/articles.txt";
constexpr const char* CHEMIN_CLIENTS = "donnee/client.txt";

using ColonneEntiers = std::array<int, CAPACITE_TABLE>;
using ColonneReels = std::array<float, CAPACITE_TABLE>;

struct TableArticles {
    ColonneEntiers ref{};
    ColonneReels poids{};
    ColonneReels volume{};
    ColonneReels prix{};
    int nb = 0;
};

struct TableClients {
    ColonneEntiers numClient{};
    ColonneReels cagnotte{};
    ColonneEntiers etat{};
    int nb = 0;
};

// Rendent le nombre de lignes lues, ou ECHEC_FICHIER si le fichier ne s'ouvre pas.
int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite);
int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite);

// Rendent 0, ou ECHEC_FICHIER si l'ancien fichier a dû rester tel quel.
int sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                      std::span<const float> volume, std::span<const float> prix, int nb);
int sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                       std::span<const int> etat, int nb);

// Indice de la première des nb premières lignes égale à valeur, ou INTROUVABLE.
int trouver_index_article(int valeur, std::span<const int> colonne, int nb);
int trouver_index_client(int valeur, std::span<const int> colonne, int nb);
