// Harnais des tests de dialogue : lance le programme construit dans un dossier temporaire
// neuf, avec son propre donnee/, lui donne une entrée standard sans terminal, et rend tout
// ce qu'il laisse : sortie, erreurs, statut de fin et fichiers de donnee/.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vocabulaire.hpp"

enum class Sortie {
    Tube,   // un tube lu jusqu'au bout
    Pleine, // /dev/full : toute écriture échoue
};

struct Scenario {
    std::string entree{};
    std::optional<std::string> articles{}; // absent : pas de donnee/articles.txt
    std::optional<std::string> clients{};  // absent : pas de donnee/client.txt
    bool sansDossier = false;              // pas même de dossier donnee/
    long limiteFichier = -1;               // taille maximale d'un fichier écrit, en octets
    bool fusionner = false;                // sortie et erreurs dans un seul flux, dans l'ordre
    std::vector<std::string> arguments{};  // arguments de la ligne de commande
    Sortie sortie = Sortie::Tube;
    // Appelé sur le dossier donnee/ une fois les fichiers posés (liens, files FIFO, droits).
    std::function<void(const std::filesystem::path&)> preparer{};
    std::chrono::milliseconds delai = std::chrono::seconds(20); // au-delà, le programme est tué
};

struct Resultat {
    std::string sortie;
    std::string erreurs;
    int statut = -1; // code de fin ; 128 + n pour un signal n ; -1 si le délai est dépassé
    std::map<std::string, std::string> fichiers; // contenu de donnee/ après la séance
};

Resultat executer(const Scenario& scenario);

// Une séance entière : l'entrée (qui commence par le choix de l'interface) sur ce catalogue et
// ce registre, posés dans un donnee/ neuf.
Resultat seance(const std::string& entree, const std::string& catalogue,
                const std::string& registre);

// Textes du programme qui reviennent dans presque toutes les séances.
std::string debut(int interface); // choix de l'interface, choix tapé, confirmation
std::string menuResp();           // le menu du responsable suivi de son invite
std::string menuClient();         // le menu du client suivi de son invite

// Ce que la séance affiche après la rang-ième apparition de menu (0 pour la première),
// jusqu'à la suivante ou jusqu'à la fin.
std::string apresMenu(const std::string& sortie, const std::string& menu, int rang);
