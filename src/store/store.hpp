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

// Une sauvegarde en cours. La relecture prend le verrou qui fait passer les sauvegardes
// de toutes les exécutions l'une après l'autre, et relit le fichier tel qu'il est
// maintenant ; l'appelant y porte ses propres changements, puis la sauvegarde écrit le
// résultat et rend le verrou. Le verrou n'est tenu que pendant ce court moment, jamais
// pendant une attente de saisie.
struct Relecture {
    int verrou = -1;         // le dossier donnee/, verrouillé ; -1 hors sauvegarde
    bool existe = false;     // le fichier existe à la relecture
    bool aConserver = false; // son contenu actuel doit être gardé en .bak avant d'être remplacé
};

// Relisent le fichier sans rien signaler : rendent le nombre de lignes (0 pour un fichier
// absent), ou ECHEC_FICHIER après le rapport d'échec du fichier, verrou rendu. Un fichier
// qui garde du contenu que la table n'a pas pris est marqué à conserver.
int relireArticles(TableArticles& actuel, Relecture& relecture);
int relire_clients(TableClients& actuel, Relecture& relecture);

// Écrivent les nb premières lignes à la place du fichier relu, puis rendent le verrou.
// Rendent 0, ou ECHEC_FICHIER après le rapport d'échec : l'ancien fichier est alors intact.
int sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                      std::span<const float> volume, std::span<const float> prix, int nb,
                      Relecture& relecture);
int sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                       std::span<const int> etat, int nb, Relecture& relecture);

bool memesArticles(const TableArticles& a, const TableArticles& b);

// Ajoute une ligne à la fin d'un registre relu ; faux, après l'avoir signalé, s'il est plein.
bool ajouterAuRegistre(TableClients& registre, int numClient, float cagnotte, int etat);

// Indice de la première des nb premières lignes égale à valeur, ou INTROUVABLE.
int trouver_index_article(int valeur, std::span<const int> colonne, int nb);
int trouver_index_client(int valeur, std::span<const int> colonne, int nb);
