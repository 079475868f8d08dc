"""vorlant-bifurcation as a user meets it: no question, the long listing,
then the diagram in one window."""

import programs
import xscreen
from plot_model import RED, WHITE, PlotModel, dot_rect, map_points
from programs import CLOSING_LINE, ProgramTest, bifurcation_expected, ranges


class BifurcationProgram(ProgramTest):
    def test_lists_the_sweep_and_draws_the_diagram(self):
        screen = xscreen.Screen()
        self.addCleanup(screen.close)
        expected, points = bifurcation_expected()
        xrange, yrange = ranges(points)

        program = self.start("bifurcation")
        self.assertEqual(program.read_until(CLOSING_LINE, timeout=60), expected)
        [window] = screen.wait_for_windows("Plot Dati", 1)
        self.assertEqual(screen.frame_corner(window), (105, 105))
        area = screen.drawing_area(window)
        self.assertEqual(area[2:], (700, 350))

        mapped = map_points(points, xrange, yrange, 20, 10)
        picture = screen.grab(*area)
        self.assertEqual(PlotModel(mapped, 0.1, 20, 10).mismatches(picture), [])

        # At lambda = 2.5 the orbit has settled on its fixed point 0.6: its
        # 32 dots are one, red inside, and above it the column is empty.
        column = next(i for i, p in enumerate(points) if abs(p[0] - 2.5) < 1e-6)
        self.assertEqual(len(set(mapped[column:column + 32])), 1)
        left, top, right, bottom = dot_rect(mapped[column], 0.1, 35)
        dot = [picture.at(x, y) for x in range(left, right) for y in range(top, bottom)]
        self.assertIn(RED, dot)
        for above in range(top - 40, top - 2, 3):
            self.assertEqual(picture.at(left + 1, above), WHITE)

        screen.send_close(window)
        code, output, errors = program.finish()
        self.assertEqual((code, errors, output), (0, "", expected))


if __name__ == "__main__":
    programs.main()
