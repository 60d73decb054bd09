// The board's buttons and fields: tools, mode, layers, colours, stickers,
// options, history and the save row. Each field writes the settings; one
// refresher brings every control up to date after a change. The parts live
// in board-controls/; this module assembles them in order: the fields'
// listeners, the refresher, the reset hook, then the first lists.
import { applyCopy } from '../../locale.js';
import { wireFields } from './board-controls/fields.js';
import { createLists } from './board-controls/lists.js';
import { createRefresher } from './board-controls/refresher.js';
import { createSelection } from './board-controls/selection.js';

// parts: the inkBar {relocalize()}, the actions, the works {save()} and the
// importer {pending()} the controls call.
export function createControls(ctx, { inkBar, actions, works, importer }) {
  const lists = createLists(ctx);
  const { setTool, selectPigment } = createSelection(ctx);
  const fields = wireFields(ctx, { setTool, selectPigment, templatesOf: lists.templatesOf, actions, works });
  const view = createRefresher(ctx, { templatesOf: lists.templatesOf, zoomOf: () => fields.zoom, actions, importer });
  ctx.onRefresh(() => view.refresh());

  const relocalize = () => {
    applyCopy(ctx.root, ctx.language());
    lists.buildAll();
    inkBar.relocalize();
    ctx.refresh();
  };
  ctx.onReset(() => lists.buildTemplates());
  lists.buildAll();
  return Object.freeze({
    setTool,
    selectPigment,
    relocalize,
    get zoom() {
      return fields.zoom;
    },
  });
}
