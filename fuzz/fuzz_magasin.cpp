// Cible libFuzzer : une exécution entière du programme par entrée.
//
// Une entrée : un octet d'options, puis le fichier d'articles, le fichier de clients et
// l'entrée standard, séparés par des octets nuls (ce qui manque est vide). Options : bit 0,
// donnee/articles.txt existe ; bit 1, donnee/client.txt existe ; bit 2, pas de dossier donnee/.
// Après chaque exécution, les invariants du stockage sont vérifiés ; une violation arrête tout.
#include "console/programme.hpp"
#include "es/saisie.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Essai {
    std::optional<std::string> articles;
    std::optional<std::string> clients;
    bool dossier = true;
    std::string entree;
};

Essai decouper(const std::uint8_t* donnees, std::size_t taille)
{
    Essai essai;
    if (taille == 0) {
        return essai;
    }
    std::uint8_t options = donnees[0];
    std::string_view reste(reinterpret_cast<const char*>(donnees + 1), taille - 1);
    std::string morceaux[3];
    for (int i = 0; i < 2; ++i) {
        std::size_t nul = reste.find('\0');
        morceaux[i] = std::string(reste.substr(0, nul));
        reste = nul == std::string_view::npos ? std::string_view() : reste.substr(nul + 1);
    }
    morceaux[2] = std::string(reste);
    if ((options & 1U) != 0) {
        essai.articles = morceaux[0];
    }
    if ((options & 2U) != 0) {
        essai.clients = morceaux[1];
    }
    essai.dossier = (options & 4U) == 0;
    essai.entree = morceaux[2];
    return essai;
}

std::optional<std::string> lire(const fs::path& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    if (!flux) {
        return std::nullopt;
    }
    std::ostringstream tout;
    tout << flux.rdbuf();
    return tout.str();
}

void ecrire(const fs::path& chemin, const std::string& contenu)
{
    std::ofstream(chemin, std::ios::binary) << contenu;
}

[[noreturn]] void violation(const char* quoi)
{
    std::fprintf(stderr, "invariant violé : %s\n", quoi);
    std::abort();
}

// Vrai quand la ligne est exactement ce que le programme écrirait pour les valeurs qu'elle
// porte : elle se relit et se réécrit à l'identique.
bool ligneArticleEcrite(const std::string& ligne)
{
    char* suite = nullptr;
    long ref = std::strtol(ligne.c_str(), &suite, 10);
    double poids = std::strtof(suite, &suite);
    double volume = std::strtof(suite, &suite);
    double prix = std::strtof(suite, &suite);
    char attendu[512];
    std::snprintf(attendu, sizeof attendu, "\t %d\t  %.2f\t %.2f\t %.2f", static_cast<int>(ref),
                  poids, volume, prix);
    return ligne == attendu;
}

bool ligneClientEcrite(const std::string& ligne)
{
    char* suite = nullptr;
    long numero = std::strtol(ligne.c_str(), &suite, 10);
    double cagnotte = std::strtof(suite, &suite);
    long etat = std::strtol(suite, &suite, 10);
    char attendu[512];
    std::snprintf(attendu, sizeof attendu, "%d %.2f %d", static_cast<int>(numero), cagnotte,
                  static_cast<int>(etat));
    return ligne == attendu;
}

bool auFormatEcrit(const std::string& contenu, bool (*ligneEcrite)(const std::string&))
{
    if (!contenu.empty() && contenu.back() != '\n') {
        return false;
    }
    std::istringstream lignes(contenu);
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        if (!ligneEcrite(ligne)) {
            return false;
        }
    }
    return true;
}

void verifierFichier(const char* nom, const std::optional<std::string>& avant,
                     bool ecritureAttendue, bool (*ligneEcrite)(const std::string&))
{
    fs::path chemin = fs::path("donnee") / nom;
    std::optional<std::string> apres = lire(chemin);
    if (apres == avant) {
        return;
    }
    if (!ecritureAttendue) {
        violation("un fichier que la séance n'avait pas à écrire a changé");
    }
    if (!apres || !auFormatEcrit(*apres, ligneEcrite)) {
        violation("un fichier écrit n'est pas au format du programme");
    }
    std::optional<std::string> copie = lire(chemin.string() + ".bak");
    if (copie && avant && copie != avant) {
        violation("la copie .bak n'est pas l'ancien contenu");
    }
}

void verifier(const Essai& essai, const std::string& sortie)
{
    if (fs::is_directory("donnee")) {
        for (const auto& element : fs::directory_iterator("donnee")) {
            if (element.path().extension() == ".tmp") {
                violation("un fichier temporaire est resté dans donnee/");
            }
        }
    }
    bool responsable =
        sortie.find("Vous avez choisi l'interface responsable.\n") != std::string::npos;
    bool caisse = sortie.find("Voulez-vous déduire de votre cagnotte") != std::string::npos;
    bool inscrits = sortie.find("Sauvegarde des clients effectuée.\n") != std::string::npos;
    verifierFichier("articles.txt", essai.articles, responsable, ligneArticleEcrite);
    verifierFichier("client.txt", essai.clients, caisse || inscrits, ligneClientEcrite);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    // Un dossier de travail à soi, pris au premier essai seulement : libFuzzer a besoin du
    // dossier de départ pour lancer ses tâches (-jobs).
    static bool installe = false;
    if (!installe) {
        static char dossier[] = "/tmp/magasin-fuzz-XXXXXX";
        if (mkdtemp(dossier) == nullptr || chdir(dossier) != 0) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ignoree;
            fs::remove_all(dossier, ignoree);
        });
        installe = true;
    }
    Essai essai = decouper(donnees, taille);
    fs::remove_all("donnee");
    fs::remove("commandes.tete"); // la tête du journal d'un essai précédent
    if (essai.dossier) {
        fs::create_directory("donnee");
        if (essai.articles) {
            ecrire("donnee/articles.txt", *essai.articles);
        }
        if (essai.clients) {
            ecrire("donnee/client.txt", *essai.clients);
        }
    } else {
        essai.articles.reset();
        essai.clients.reset();
    }

    // Le programme écrit dans stdout et stderr : on les détourne vers des fichiers pour la
    // durée de l'exécution, sans toucher aux descripteurs où les sanitizers écrivent.
    std::FILE* entree = std::tmpfile();
    std::fwrite(essai.entree.data(), 1, essai.entree.size(), entree);
    std::rewind(entree);
    std::FILE* sortie = std::tmpfile();
    std::FILE* erreurs = std::fopen("/dev/null", "w");
    std::FILE* vraieSortie = stdout;
    std::FILE* vraiesErreurs = stderr;
    stdout = sortie;
    stderr = erreurs;
    rebrancherEntree(entree);
    lancerMagasin(INTERFACE_A_DEMANDER);
    rebrancherEntree(nullptr);
    stdout = vraieSortie;
    stderr = vraiesErreurs;
    std::fclose(entree);
    std::fclose(erreurs);

    std::fflush(sortie);
    std::rewind(sortie);
    std::string texte;
    char bloc[4096];
    for (std::size_t n = std::fread(bloc, 1, sizeof bloc, sortie); n > 0;
         n = std::fread(bloc, 1, sizeof bloc, sortie)) {
        texte.append(bloc, n);
    }
    std::fclose(sortie);
    verifier(essai, texte);
    return 0;
}
