#include "harnais.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void ecrire(const fs::path& chemin, const std::string& contenu)
{
    std::ofstream flux(chemin, std::ios::binary);
    flux << contenu;
}

std::string lire(const fs::path& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream tout;
    tout << flux.rdbuf();
    return tout.str();
}

[[noreturn]] void lancerEnfant(const Scenario& scenario, const fs::path& dossier,
                               const fs::path& entree, int sortie, int erreurs)
{
    if (chdir(dossier.c_str()) != 0) {
        _exit(126);
    }
    int fdEntree = open(entree.c_str(), O_RDONLY);
    if (fdEntree < 0 || dup2(fdEntree, 0) < 0 || dup2(sortie, 1) < 0 || dup2(erreurs, 2) < 0) {
        _exit(126);
    }
    if (scenario.sortie == Sortie::Pleine) {
        int plein = open("/dev/full", O_WRONLY);
        if (plein < 0 || dup2(plein, 1) < 0) {
            _exit(126);
        }
    }
    if (scenario.limiteFichier >= 0) {
        rlimit limite{};
        limite.rlim_cur = static_cast<rlim_t>(scenario.limiteFichier);
        limite.rlim_max = static_cast<rlim_t>(scenario.limiteFichier);
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>("magasin"));
    for (const std::string& argument : scenario.arguments) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    execv(MAGASIN_EXECUTABLE, arguments.data());
    _exit(127);
}

// Lit les deux tubes jusqu'à ce que l'enfant les ferme ; faux si le délai est dépassé.
bool recueillir(int sortie, int erreurs, std::string& texteSortie, std::string& texteErreurs,
                std::chrono::milliseconds delai)
{
    auto limite = std::chrono::steady_clock::now() + delai;
    pollfd fds[2] = {{sortie, POLLIN, 0}, {erreurs, POLLIN, 0}};
    std::string* textes[2] = {&texteSortie, &texteErreurs};
    int ouverts = erreurs >= 0 ? 2 : 1;
    while (ouverts > 0) {
        auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now());
        if (reste.count() <= 0) {
            return false;
        }
        int pret = poll(fds, erreurs >= 0 ? 2 : 1, static_cast<int>(reste.count()));
        if (pret < 0 && errno == EINTR) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char bloc[4096];
            ssize_t n = read(fds[i].fd, bloc, sizeof bloc);
            if (n > 0) {
                textes[i]->append(bloc, static_cast<std::size_t>(n));
            } else {
                fds[i].fd = -1;
                --ouverts;
            }
        }
    }
    return true;
}

} // namespace

Resultat executer(const Scenario& scenario)
{
    char modele[] = "/tmp/magasin-essai-XXXXXX";
    const char* cree = mkdtemp(modele);
    EXPECT_NE(cree, nullptr);
    fs::path dossier = cree;
    fs::path donnee = dossier / "donnee";
    if (!scenario.sansDossier) {
        fs::create_directory(donnee);
        if (scenario.articles) {
            ecrire(donnee / "articles.txt", *scenario.articles);
        }
        if (scenario.clients) {
            ecrire(donnee / "client.txt", *scenario.clients);
        }
    }
    if (scenario.preparer) {
        scenario.preparer(donnee);
    }
    fs::path entree = dossier / "entree";
    ecrire(entree, scenario.entree);

    int tubeSortie[2];
    int tubeErreurs[2];
    EXPECT_EQ(pipe(tubeSortie), 0);
    EXPECT_EQ(pipe(tubeErreurs), 0);
    pid_t enfant = fork();
    if (enfant == 0) {
        close(tubeSortie[0]);
        close(tubeErreurs[0]);
        int erreurs = scenario.fusionner ? tubeSortie[1] : tubeErreurs[1];
        lancerEnfant(scenario, dossier, entree, tubeSortie[1], erreurs);
    }
    close(tubeSortie[1]);
    close(tubeErreurs[1]);

    Resultat resultat;
    bool fini = recueillir(tubeSortie[0], tubeErreurs[0], resultat.sortie, resultat.erreurs,
                           scenario.delai);
    close(tubeSortie[0]);
    close(tubeErreurs[0]);
    if (!fini) {
        kill(enfant, SIGKILL);
    }
    int etat = 0;
    waitpid(enfant, &etat, 0);
    if (!fini) {
        resultat.statut = -1;
    } else if (WIFEXITED(etat)) {
        resultat.statut = WEXITSTATUS(etat);
    } else if (WIFSIGNALED(etat)) {
        resultat.statut = 128 + WTERMSIG(etat);
    }
    if (fs::is_directory(donnee)) {
        for (const auto& element : fs::directory_iterator(donnee)) {
            std::string& contenu = resultat.fichiers[element.path().filename().string()];
            contenu = element.is_regular_file() ? lire(element.path())
                      : element.is_directory()  ? std::string("<dossier>")
                                                : std::string("<spécial>");
        }
    }
    fs::remove_all(dossier);
    return resultat;
}

std::string debut(int interface)
{
    std::string texte = "Choix de l'interface: \n"
                        "1. Interface 'responsable': Pour les responsables\n"
                        "2. Interface 'Client'     : Pour les clients\n"
                        "Vous choisissez l'interface n°: ";
    texte += interface == 1 ? "Vous avez choisi l'interface responsable.\n"
                            : "Vous avez choisi l'interface client.\n";
    return texte;
}

namespace {

std::string boiteBonjour()
{
    return "\n+-------------+\n|| Bonjour ! ||\n+-------------+\n\n";
}

} // namespace

std::string menuResp()
{
    std::string bord = "+" + std::string(65, '-') + "+\n";
    return boiteBonjour() + bord +
           "|| Que voulez-vous faire ?\t\t\t\t\t\t\t||\n"
           "||\t1 : Afficher les articles\t\t\t\t\t\t||\n"
           "||\t2 : Afficher un article\t\t\t\t\t\t\t||\n"
           "||\t3 : Afficher un client\t\t\t\t\t\t\t||\n"
           "||\t4 : Afficher les clients\t\t\t\t\t\t||\n"
           "||\t5 : Ajouter un article\t\t\t\t\t\t\t||\n"
           "||\t6 : Supprimer un article\t\t\t\t\t\t||\n"
           "||\t7 : Modifier un article\t\t\t\t\t\t\t||\n"
           "||\t8 : Ajouter un client\t\t\t\t\t\t\t||\n"
           "||\t9 : Quittez.\t\t\t\t\t\t\t\t\t||\n" +
           bord + "Vous choisissez: ";
}

std::string menuClient()
{
    std::string bord = "+" + std::string(64, '-') + "+\n";
    return boiteBonjour() + bord +
           "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
           "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
           "||\t2 : Ajouter un article au panier.   \t\t\t||\n"
           "||\t3 : Supprimer un article du panier. \t\t\t||\n"
           "||\t4 : Modifier la quantité d'un article du panier. \t||\n"
           "||\t5 : Réinitialiser le panier.\t\t\t\t||\n"
           "||\t9 : Quitter.\t\t\t\t\t\t||\n" +
           bord + "Vous choisissez: ";
}

std::string quitterResp()
{
    return "Sauvegarde des articles effectuée.\nAu revoir !\n";
}

std::string apresMenu(const std::string& sortie, const std::string& menu, int rang)
{
    std::size_t position = sortie.find(menu);
    for (int i = 0; i < rang && position != std::string::npos; ++i) {
        position = sortie.find(menu, position + menu.size());
    }
    if (position == std::string::npos) {
        return "<pas de menu " + std::to_string(rang) + ">";
    }
    position += menu.size();
    std::size_t suivant = sortie.find(menu, position);
    return sortie.substr(position,
                         suivant == std::string::npos ? std::string::npos : suivant - position);
}
