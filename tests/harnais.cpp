// Harnais des tests de dialogue : une séance entière, donnée d'avance, dans un dossier neuf.
#include "harnais.hpp"
#include "processus.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Runs one complete session: it builds the data folder described by the scenario, starts the
// program there, sends the whole input at once, waits for the end, then collects outputs and files
// before deleting the folder. The other functions supply the expected texts and cut the output
// into the parts that tests compare. seance is the short way in, for tests that need only an
// input, a catalogue and a register.
Resultat executer(const Scenario& scenario)
{
    fs::path dossier = nouveauDossier();
    EXPECT_FALSE(dossier.empty());
    fs::path donnee = dossier / "donnee";
    if (scenario.sansDossier) {
        // The new folder comes with an empty donnee, which remove can delete. Files and preparer
        // are skipped in this case, as they would have nowhere to go.
        fs::remove(donnee);
    } else {
        // An empty string still counts as present and gives a file; only an unset optional leaves
        // it out.
        if (scenario.articles) {
            ecrireFichier(donnee / "articles.txt", *scenario.articles);
        }
        if (scenario.clients) {
            ecrireFichier(donnee / "client.txt", *scenario.clients);
        }
        if (scenario.preparer) {
            scenario.preparer(donnee);
        }
    }
    Processus p = lancer(dossier, {.fusionner = scenario.fusionner,
                                   .sortiePleine = scenario.sortie == Sortie::Pleine,
                                   .limiteFichier = scenario.limiteFichier,
                                   .arguments = scenario.arguments});
    ecrire(p, scenario.entree); // un programme déjà fini n'a pas à tout lire
    Resultat resultat;
    // Must come before the copies below, because finir reads what remains of both outputs into p.
    resultat.statut = finir(p, scenario.delai);
    resultat.sortie = p.recu;
    resultat.erreurs = p.erreursRecues;
    // Tested again after the run, since the folder may not exist if the scenario removed it.
    if (fs::is_directory(donnee)) {
        for (const std::string& nom : listerDossier(donnee)) {
            fs::path element = donnee / nom;
            // Only regular files are read, links to them included, because opening a FIFO could
            // block the test. Other entries get a marker, so a test can still check that they are
            // there.
            resultat.fichiers[nom] = fs::is_regular_file(element) ? lireFichier(element)
                                     : fs::is_directory(element)  ? std::string("<dossier>")
                                                                  : std::string("<spécial>");
        }
    }
    fs::remove_all(dossier);
    return resultat;
}

// Any value other than 1 gives the client text.
std::string debut(int interface)
{
    std::string texte = ENTETE_CHOIX + CHOIX_INTERFACE;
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

// Rank 1 in an output with three menus gives the text between the second and the third. The menu
// itself is left out, so two menus in a row give an empty string.
std::string apresMenu(const std::string& sortie, const std::string& menu, int rang)
{
    std::size_t position = sortie.find(menu);
    for (int i = 0; i < rang && position != std::string::npos; ++i) {
        position = sortie.find(menu, position + menu.size());
    }
    if (position == std::string::npos) {
        // A visible marker rather than an empty string, so a missing menu cannot pass for a menu
        // followed by nothing.
        return "<pas de menu " + std::to_string(rang) + ">";
    }
    position += menu.size();
    std::size_t suivant = sortie.find(menu, position);
    return sortie.substr(position,
                         suivant == std::string::npos ? std::string::npos : suivant - position);
}

Resultat seance(const std::string& entree, const std::string& catalogue,
                const std::string& registre)
{
    // Everything not set here keeps its default: output through a tube, no arguments, 20 seconds
    // at most.
    Scenario scenario;
    scenario.entree = entree;
    scenario.articles = catalogue;
    scenario.clients = registre;
    return executer(scenario);
}
